// How the tests start the Windows programs under Wine (make test-windows):
// through the launcher, with the test's own folders as the user's, and
// with the Linux converters on its PATH behind Windows stand-ins.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace kit::testing {

// A Linux path as Wine's drive Z: shows it.
std::string windowsForm(const std::string& path);

// The words that start the Windows program exe: wine, the launcher, and
// exe in Windows form, as the program sees itself started.
std::vector<std::string> wineStartWords(const std::string& exe);

// An argument of a test for a Windows program: a Linux absolute path, alone
// or after "-name=", in Windows form, as a Windows user gives it.
std::string windowsArgument(const std::string& arg);

// The environment a test gives a program (env, over this process's), as
// the launcher takes it: the profile from HOME, the temporary folder from
// TMPDIR, and PATH, on which each folder that holds Linux converters is
// replaced by one of their Windows stand-ins, go to the launcher's own
// variables; Wine itself keeps this process's HOME and TMPDIR, by which it
// finds its running server.
void moveUserFoldersToTheLauncher(EnvChanges& env);

}  // namespace kit::testing
