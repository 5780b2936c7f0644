// Compiled only to make the precompiled headers of cmake/qt_headers.cmake.
