#pragma once

#include "tests/fakes/FakeRules.h"

struct Namespace;

// The namespace table a reply is written with: the service's own, or for
// the scripted actions WrongNamespace and Soap12 a variant whose service
// namespaces, or whose envelope, differ.
struct Namespace* FakeReplyNamespaces(bool reporting, FakeAction action);
