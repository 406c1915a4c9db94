#pragma once

// Whether sending a call twice is harmless. A Changing call (one that adds,
// removes or controls something) is not sent again after a connection loss
// that may have followed its sending.
enum class SoapCallKind { Reading, Changing };
