# Run after soapcpp2 on the generated folder GEN with PARTS serializer files.
#
# 1. Enumeration readers (and the boolean one) report an empty text as
#    SOAP_EMPTY; an empty text is no value of the type, so it is a type
#    mismatch (SOAP_TYPE) like any other text outside the code table. (-s
#    has already removed the readers' fall-back to decimal numbers.)
# 2. Proxies and skeletons: -s switches the strict mode on before each call,
#    and makes the skipping of unknown elements strict in every mode; both
#    would refuse elements that a newer service adds. The readers' own
#    checks of required members and lengths stay.
# 5. String readers free the runtime's copy of a text once their string
#    holds it (see below).
# 6. Readers charge what a reply's objects take against its bound (see
#    below).
# 7. Readers that ignore an element's xsi:type (records, texts, and the
#    references to them) hand it to ReadType.h once the element matched.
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

set(strict_skip "if ((!soap->fignore && soap->part != SOAP_IN_HEADER) || !soap_match_tag(soap, soap->tag, \"SOAP-ENV:\"))")
set(mode_skip "if (((soap->mode & SOAP_XML_STRICT) && !soap->fignore && soap->part != SOAP_IN_HEADER) || !soap_match_tag(soap, soap->tag, \"SOAP-ENV:\"))")
set(skip_found FALSE)
foreach(file IN LISTS files)
  file(READ ${file} text)
  string(FIND "${text}" "${strict_skip}" at)
  if(NOT at EQUAL -1)
    string(REPLACE "${strict_skip}" "${mode_skip}" text "${text}")
    file(WRITE ${file} "${text}")
    set(skip_found TRUE)
  endif()
endforeach()
if(NOT skip_found)
  message(FATAL_ERROR "the strict skipping of unknown elements was not found; has soapcpp2's output changed?")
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

# 4. Proxies read the envelope start and a reply without their response
#    element through ReplyStatus.h, which keeps the statuses of the reading
#    (the runtime reports a missing element as the HTTP status, an empty
#    body as success, and a foreign envelope as plain XML).
foreach(name ManagementServiceProxy ReportingServiceProxy)
  set(file ${GEN}/soap${name}.cpp)
  file(READ ${file} text)
  string(LENGTH "${text}" before)
  string(REPLACE "\t\treturn soap_recv_fault(soap, 0);\n" "\t\treturn ReadReplyFaultStatus(soap);\n" text "${text}")
  string(REPLACE " || soap_envelope_begin_in(soap)\n" " || ReadReplyEnvelopeStart(soap)\n" text "${text}")
  string(LENGTH "${text}" after)
  if(before EQUAL after)
    message(FATAL_ERROR "no reply steps replaced in ${file}; has soapcpp2's output changed?")
  endif()
  file(WRITE ${file} "#include \"service/soap/generated/ReplyStatus.h\"\n${text}")
endforeach()

# 5. The runtime hands a string reader its own copy of the text, which
#    stays with the reply's memory after the string has copied it: a
#    listing of many texts held each twice. The reader frees that copy at
#    once when the runtime made one for it (the runtime's newest block, so
#    freeing it costs no search).
set(text_read "{\tif (!(t = soap_string_in(")
set(text_read_marked "{\tconst void *soap_text_mark = soap->alist;\n\t\t\tif (!(t = soap_string_in(")
set(text_kept "\t\t\ts->assign(t);\n")
set(text_released "\t\t\ts->assign(t);\n\t\t\tif (soap->alist != soap_text_mark)\n\t\t\t\tsoap_dealloc(soap, t);\n")
set(readers 0)
set(releases 0)
foreach(file IN LISTS files)
  file(READ ${file} text)
  string(LENGTH "${text}" before)
  string(REPLACE "${text_read}" "${text_read_marked}" text "${text}")
  string(LENGTH "${text}" marked)
  string(REPLACE "${text_kept}" "${text_released}" text "${text}")
  string(LENGTH "${text}" after)
  string(LENGTH "${text_read}" read_length)
  string(LENGTH "${text_read_marked}" marked_length)
  string(LENGTH "${text_kept}" kept_length)
  string(LENGTH "${text_released}" released_length)
  math(EXPR readers "${readers} + (${marked} - ${before}) / (${marked_length} - ${read_length})")
  math(EXPR releases "${releases} + (${after} - ${marked}) / (${released_length} - ${kept_length})")
  if(NOT before EQUAL after)
    file(WRITE ${file} "${text}")
  endif()
endforeach()
# std::string and the seven text types of the definitions.
if(NOT readers EQUAL 8 OR NOT releases EQUAL 8)
  message(FATAL_ERROR "${readers} text readers marked and ${releases} copies released, expected 8 of each; "
                      "has soapcpp2's output changed?")
endif()

# 6. What a reply's objects take is bounded (ReplyObjectBound.h): list and
#    set readers charge the storage they are about to hold, and stop when
#    the reply would go past its bound (the charge also moves a full list
#    to its next storage, which grows less than the list's own doubling
#    would); text readers charge their copy of a long text; every object
#    the runtime creates is counted.
set(list_grow "a->emplace_back();")
set(list_grow_patched "if (ChargeReplyListGrowth(soap, *a))\n\t\t\t\tbreak;\n\t\t\ta->emplace_back();")
set(set_add "a->insert(a->end(), n);")
set(set_add_patched "{\tconst size_t soap_size = a->size();\n\t\t\ta->insert(a->end(), n);\n\t\t\tif (a->size() != soap_size && ChargeReplySetNode(soap))\n\t\t\t\tbreak;\n\t\t}")
set(made "\telse if (cp)\n\t\tcp->ptr = (void*)p;\n\treturn p;\n")
set(made_patched "\telse if (cp)\n\t{\tcp->ptr = (void*)p;\n\t\tNoteReplyObject(soap, k);\n\t}\n\treturn p;\n")
set(text_copy "\t\t\ts->assign(t);\n\t\t\tif (soap->alist != soap_text_mark)")
set(text_copy_patched "\t\t\tif (ChargeReplyText(soap, t, soap->alist != soap_text_mark))\n\t\t\t\treturn NULL;\n${text_copy}")
set(expected_list_grow 164)
set(expected_set_add 13)
set(expected_made 913)
set(expected_text_copy 8)
foreach(kind list_grow set_add made text_copy)
  set(count_${kind} 0)
endforeach()
foreach(file IN LISTS files)
  file(READ ${file} text)
  foreach(kind list_grow set_add made text_copy)
    string(LENGTH "${text}" before)
    string(REPLACE "${${kind}}" "${${kind}_patched}" text "${text}")
    string(LENGTH "${text}" after)
    string(LENGTH "${${kind}}" plain_length)
    string(LENGTH "${${kind}_patched}" new_length)
    math(EXPR count_${kind} "${count_${kind}} + (${after} - ${before}) / (${new_length} - ${plain_length})")
  endforeach()
  file(WRITE ${file} "#include \"service/soap/generated/ReplyObjectBound.h\"\n${text}")
endforeach()
foreach(kind list_grow set_add made text_copy)
  if(NOT count_${kind} EQUAL expected_${kind})
    message(FATAL_ERROR "${count_${kind}} places of kind ${kind} charged, expected ${expected_${kind}}; "
                        "has soapcpp2's output changed?")
  endif()
endforeach()
# 7. The readers of records, texts and references to them take no notice of
#    an element's xsi:type (the number, boolean and enumeration readers
#    compare it with their own type). Once the element matched, they hand
#    the type the schema declares for it (their `type`; a reply's response
#    element and a fault's elements are read by their own name, `tag`) to
#    CheckReadType, which decides whether the xsi:type may be read as that.
set(matched_record "if (soap_element_begin_in(soap, tag, 0, NULL))\n\t\treturn NULL;")
set(checked_record "if (soap_element_begin_in(soap, tag, 0, NULL) || CheckReadType(soap, type, tag))\n\t\treturn NULL;")
set(matched_text "if (soap_element_begin_in(soap, tag, 1, NULL))\n\t\treturn NULL;")
set(checked_text "if (soap_element_begin_in(soap, tag, 1, NULL) || CheckReadType(soap, type, tag))\n\t\treturn NULL;")
set(checks 0)
foreach(file IN LISTS files)
  file(READ ${file} text)
  string(LENGTH "${text}" before)
  string(REPLACE "${matched_record}" "${checked_record}" text "${text}")
  string(REPLACE "${matched_text}" "${checked_text}" text "${text}")
  string(LENGTH "${text}" after)
  string(LENGTH "${matched_record}" matched_length)
  string(LENGTH "${checked_record}" checked_length)
  math(EXPR checks "${checks} + (${after} - ${before}) / (${checked_length} - ${matched_length})")
  if(NOT before EQUAL after)
    file(WRITE ${file} "#include \"service/soap/generated/ReadType.h\"\n${text}")
  endif()
endforeach()
# Every record reader and every text and reference reader.
if(NOT checks EQUAL 1054)
  message(FATAL_ERROR "${checks} readers hand their declared type to CheckReadType, expected 1054; "
                      "has soapcpp2's output changed?")
endif()
