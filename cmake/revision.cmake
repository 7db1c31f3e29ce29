# Writes OUTPUT, a header naming the kit's VERSION and the git revision of
# SOURCE_DIR ("unknown" outside a git tree), at every build; the file is
# rewritten only when its text changes, so an unchanged revision rebuilds
# nothing.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
  OUTPUT_VARIABLE KIT_REVISION
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE failed)
if(failed OR KIT_REVISION STREQUAL "")
  set(KIT_REVISION "unknown")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT [[
// Written by the build (cmake/revision.cmake).
#pragma once
#define KIT_VERSION "@VERSION@"
#define KIT_REVISION "@KIT_REVISION@"
]] @ONLY)
