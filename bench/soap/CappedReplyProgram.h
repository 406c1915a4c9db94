#pragma once

#include <string>

// The program itself against replies stopped at the cap: `quindle` (at
// `program`) in a private installation, logged in to the fake management
// service on TLS (run here, with a test CA the program is told to trust),
// each hostile reply running on for 400 MiB; then honest account-history
// listings of three columns a row read by "cloud.monitor -partner-id" (four
// fifths of `accounts` rows, and as many as the size cap holds), and the
// fake's statistics of `accounts` accounts read by the whole-cloud
// "cloud.monitor". Prints each run's whole-process peak (GNU time), and for
// "cloud.monitor" the resident memory after each of two failed cycles.
// `hostile` false leaves the hostile replies out.
void MeasureProgramReplies(const std::string& program, int accounts, bool hostile = true);
