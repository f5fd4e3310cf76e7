// The one source of the targets that build a shared precompiled header
// (vyk_pch_lib, vyk_pch_tests); the libraries and test programs reuse it.
