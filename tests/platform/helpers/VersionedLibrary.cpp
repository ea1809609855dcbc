// A library that exists for its version resource (see the .rc files beside it).
extern "C" __declspec(dllexport) int VelquistVersionedLibrary() { return 1; }
