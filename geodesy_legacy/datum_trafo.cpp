#include "geodesy_legacy/datum_trafo.h"

// Stand-in until the older geodesy library arrives: it keeps the setup it is
// given but builds no ellipsoid, so the transformer is never set up.

CDatumTrafo::CDatumTrafo() = default;

CDatumTrafo::~CDatumTrafo() = default;

void CDatumTrafo::Initialize(const GeodeticSetup* setup, int indexA, int indexB)
{
    if (setup != nullptr) {
        m_reference = *setup;
        m_working = *setup;
    }
    m_systemA = indexA < 0 ? 0 : indexA;
    m_systemB = indexB < 0 ? m_systemA : indexB;
    m_state = 0;
}

int CDatumTrafo::GetState() const
{
    return m_state;
}
