#pragma once

// Makes OpenSSL safe to use from several threads, once per process; any
// thread may call it, later callers wait for the first. OpenSSL 1.1 and
// later lock internally, so there the call has nothing left to install.
void EnsureOpenSslLocking();
