// A private X server for tests that open windows: Xvfb on a free display
// number (1920 x 1080 x 24), with Mesa's software renderer, started on first
// use and stopped when the test program ends. Tests that need it call
// TestDisplayStart() and skip themselves when it answers false.
#pragma once

#include <string>

// Starts the server once per process and points DISPLAY at it.
bool TestDisplayStart();
// ":N" of the running server, "" when none.
std::string TestDisplayName();
// The folder where tests keep artefacts for a person to look at
// (<build>/artefacts/), made when missing.
std::string TestArtefactFolder();
