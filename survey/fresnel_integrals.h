#pragma once

// Normalised Fresnel integrals C(x) = int_0^x cos(pi t^2/2) dt and
// S(x) = int_0^x sin(pi t^2/2) dt, accurate to about 1e-8.
void FresnelIntegrals(double x, double& c, double& s);
