// Includes the one header the build names (KVR_PROBE_HEADER) and nothing
// else: compiled with a library's include folders, it shows whether that
// library can reach the header.
#include KVR_PROBE_HEADER
