# Run after soapcpp2 on the generated folder GEN with PARTS serializer files.
#
# 1. Enumeration readers (and the boolean one) report an empty text as
#    SOAP_EMPTY; an empty text is no value of the type, so it is a type
#    mismatch (SOAP_TYPE) like any other text outside the code table. (-s
#    has already removed the readers' fall-back to decimal numbers.)
# 2. Proxies and skeletons: -s switches the strict mode on before each call,
#    which would refuse elements that a newer service adds; the readers'
#    own checks of required members and lengths stay.
set(files)
foreach(index RANGE 1 ${PARTS})
  string(LENGTH "${index}" digits)
  if(digits EQUAL 1)
    set(index "00${index}")
  elseif(digits EQUAL 2)
    set(index "0${index}")
  endif()
  list(APPEND files ${GEN}/soapC_${index}.cpp)
endforeach()
file(GLOB extra ${GEN}/soapC_*.cpp)
list(LENGTH extra found)
if(NOT found EQUAL PARTS)
  message(FATAL_ERROR "soapcpp2 wrote ${found} serializer files, the build expects ${PARTS}: "
                      "set QUINDLE_SOAP_PARTS in service/soap/generated/CMakeLists.txt")
endif()

set(empty_branch "\telse if (!*s)\n\t\treturn soap->error = SOAP_EMPTY;\n")
string(LENGTH "${empty_branch}" branch_length)
set(rewritten 0)
foreach(file IN LISTS files)
  file(READ ${file} text)
  string(LENGTH "${text}" before)
  string(REPLACE "${empty_branch}" "" text "${text}")
  string(LENGTH "${text}" after)
  math(EXPR rewritten "${rewritten} + (${before} - ${after}) / ${branch_length}")
  file(WRITE ${file} "${text}")
endforeach()
# 48 enumerations and xsd:boolean.
if(NOT rewritten EQUAL 49)
  message(FATAL_ERROR "${rewritten} empty-text branches removed, expected 49; "
                      "has soapcpp2's output changed?")
endif()

foreach(name ManagementServiceProxy ReportingServiceProxy ManagementServiceService ReportingServiceService)
  set(file ${GEN}/soap${name}.cpp)
  file(READ ${file} text)
  string(REPLACE "\tsoap->mode |= SOAP_XML_STRICT;\n" "" text "${text}")
  file(WRITE ${file} "${text}")
endforeach()

# 3. Proxies and skeletons install the hand-written namespace tables, whose
#    row order every envelope keeps, instead of soapcpp2's own.
foreach(pair ManagementServiceProxy:ManagementServiceNamespaces ManagementServiceService:ManagementServiceNamespaces
             ReportingServiceProxy:ReportingServiceNamespaces ReportingServiceService:ReportingServiceNamespaces)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 table)
  set(file ${GEN}/soap${name}.cpp)
  file(READ ${file} text)
  string(FIND "${text}" "soap_set_namespaces(this->soap, namespaces);" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no namespace table installed in ${file}; has soapcpp2's output changed?")
  endif()
  string(REPLACE "soap_set_namespaces(this->soap, namespaces);" "soap_set_namespaces(this->soap, ${table});" text "${text}")
  file(WRITE ${file} "#include \"service/soap/generated/Namespaces.h\"\n${text}")
endforeach()
