/* A stand-in of a height-model library for the tests: a fixed grid extent. */
#define GEOID_STUB_EXPORT __attribute__((visibility("default")))

GEOID_STUB_EXPORT void GeoidStubMinMax(double* minLat, double* maxLat, double* latStep, double* minLon, double* maxLon,
                                       double* lonStep)
{
    *minLat = 47.5;
    *maxLat = 55.25;
    *latStep = 0.125;
    *minLon = 5.5;
    *maxLon = 15.0;
    *lonStep = 0.25;
}
