/* A stand-in of the RD library for the tests: fixed offsets between the
   pseudo-RD and RD grids. */
#define RD_STUB_EXPORT __attribute__((visibility("default")))

RD_STUB_EXPORT void TransformPSEUDORD2RD(double x, double y, double* xOut, double* yOut)
{
    *xOut = x + 10.5;
    *yOut = y - 20.25;
}

RD_STUB_EXPORT void TransformRD2PSEUDORD(double x, double y, double* xOut, double* yOut)
{
    *xOut = x - 10.5;
    *yOut = y + 20.25;
}

RD_STUB_EXPORT void TransformBESSEL2RD(double x, double y, double* xOut, double* yOut)
{
    *xOut = x;
    *yOut = y;
}

RD_STUB_EXPORT void TransformRD2BESSEL(double x, double y, double* xOut, double* yOut)
{
    *xOut = x;
    *yOut = y;
}
