#pragma once

struct Namespace;

// The namespace tables of the two services. Every request envelope declares
// all rows in this order; on input the first four rows also accept the
// SOAP 1.2 and other dated W3C namespaces.
extern struct Namespace ManagementServiceNamespaces[];  // 30 rows
extern struct Namespace ReportingServiceNamespaces[];   // 6 rows
