/*
 * Prefix-to-URI tables that the SOAP runtime uses to write and to match the XML namespaces of each
 * service's messages. Each table starts with the four standard rows from the macro and ends with
 * an all-null row, where the runtime's scan stops. The management table lists the common and
 * storage namespaces and one row for each versioned management namespace. The reporting table
 * lists only the common and reporting ones.
 */
#include "service/soap/generated/Namespaces.h"

#include <stdsoap2.h>

// The third field of each row is the pattern the runtime accepts on input. Its "*" lets envelopes,
// encodings and schema types under other W3C paths match these prefixes as well. The fourth field
// is left null in every row.
#define QUINDLE_SOAP_STANDARD_ROWS                                                                   \
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", \
     nullptr},                                                                                     \
        {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/",                                  \
         "http://www.w3.org/*/soap-encoding", nullptr},                                            \
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance",                                       \
         "http://www.w3.org/*/XMLSchema-instance", nullptr},                                       \
        {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr}

// The generated wire types carry these prefixes with the hyphens written as underscores, as in
// mansvc_15_0_0__UserInfo for the row "mansvc-15-0-0". Each versioned row needs its own URI so
// that messages using that version bind to the matching types.
struct Namespace ManagementServiceNamespaces[] = {
    QUINDLE_SOAP_STANDARD_ROWS,
    {"common", "urn:zorv-com:cloud:common", nullptr, nullptr},
    {"storsvc", "http://tempuri.org/storsvc.xsd", nullptr, nullptr},
    {"mansvc", "urn:zorv-com:cloud:mansvc", nullptr, nullptr},
    {"mansvc-13-2-0", "urn:zorv-com:cloud:mansvc:13.2.0", nullptr, nullptr},
    {"mansvc-13-2-1", "urn:zorv-com:cloud:mansvc:13.2.1", nullptr, nullptr},
    {"mansvc-13-2-2", "urn:zorv-com:cloud:mansvc:13.2.2", nullptr, nullptr},
    {"mansvc-13-5-0", "urn:zorv-com:cloud:mansvc:13.5.0", nullptr, nullptr},
    {"mansvc-13-5-1", "urn:zorv-com:cloud:mansvc:13.5.1", nullptr, nullptr},
    {"mansvc-13-5-2", "urn:zorv-com:cloud:mansvc:13.5.2", nullptr, nullptr},
    {"mansvc-14-0-0", "urn:zorv-com:cloud:mansvc:14.0.0", nullptr, nullptr},
    {"mansvc-14-1-0", "urn:zorv-com:cloud:mansvc:14.1.0", nullptr, nullptr},
    {"mansvc-14-2-1", "urn:zorv-com:cloud:mansvc:14.2.1", nullptr, nullptr},
    {"mansvc-15-0-0", "urn:zorv-com:cloud:mansvc:15.0.0", nullptr, nullptr},
    {"mansvc-15-0-1", "urn:zorv-com:cloud:mansvc:15.0.1", nullptr, nullptr},
    {"mansvc-15-7-0", "urn:zorv-com:cloud:mansvc:15.7.0", nullptr, nullptr},
    {"mansvc-15-7-1", "urn:zorv-com:cloud:mansvc:15.7.1", nullptr, nullptr},
    {"mansvc-15-11-0", "urn:zorv-com:cloud:mansvc:15.11.0", nullptr, nullptr},
    {"mansvc-15-12-0", "urn:zorv-com:cloud:mansvc:15.12.0", nullptr, nullptr},
    {"mansvc-16-2-1", "urn:zorv-com:cloud:mansvc:16.2.1", nullptr, nullptr},
    {"mansvc-16-3-0", "urn:zorv-com:cloud:mansvc:16.3.0", nullptr, nullptr},
    {"mansvc-16-3-1", "urn:zorv-com:cloud:mansvc:16.3.1", nullptr, nullptr},
    {"mansvc-16-4-0", "urn:zorv-com:cloud:mansvc:16.4.0", nullptr, nullptr},
    {"mansvc-16-4-1", "urn:zorv-com:cloud:mansvc:16.4.1", nullptr, nullptr},
    {"mansvc-16-7-1", "urn:zorv-com:cloud:mansvc:16.7.1", nullptr, nullptr},
    {"mansvc-16-9-0", "urn:zorv-com:cloud:mansvc:16.9.0", nullptr, nullptr},
    {"mansvc-17-5-0", "urn:zorv-com:cloud:mansvc:17.5.0", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// The reporting service's messages use only the shared common namespace and their own, so only
// those two rows follow the standard ones.
struct Namespace ReportingServiceNamespaces[] = {
    QUINDLE_SOAP_STANDARD_ROWS,
    {"common", "urn:zorv-com:cloud:common", nullptr, nullptr},
    {"repsvc", "urn:zorv-com:cloud:repsvc", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// The runtime library installs this table in every context it creates
// before a proxy or service replaces it with its own.
struct Namespace namespaces[] = {
    QUINDLE_SOAP_STANDARD_ROWS,
    {nullptr, nullptr, nullptr, nullptr},
};
