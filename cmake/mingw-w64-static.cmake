# Read after CMake's own Windows-GNU platform settings, which would pick an
# import library (libz.dll.a) over the static one (libz.a) beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
