// The donor of a shared precompiled header (cmake/VelmoraBuildSpeed.cmake):
// the header is all it builds.
