#pragma once
// Transforms positions between two coordinate systems of one survey project,
// set up from a GeodeticSetup. Only the set-up entry points the controller
// uses are declared here.
#include "geodesy_legacy/geodetic_setup.h"
#include "platform/mfc/cobject.h"

class CDatumTrafo : public CObject
{
public:
    // Both setups zeroed, not set up. Never fails.
    CDatumTrafo();
    ~CDatumTrafo() override;
    CDatumTrafo(const CDatumTrafo&) = delete;
    CDatumTrafo& operator=(const CDatumTrafo&) = delete;

    // Copies a given setup (null keeps the current one) and selects systems A
    // and B (-1 picks them from the setup). Reports nothing: GetState tells
    // whether it worked. Never throws.
    void Initialize(const GeodeticSetup* setup, int indexA, int indexB);

    // 0 not set up (no ellipsoid A), 1 one system (A equals B), 2 two systems.
    // Never fails.
    int GetState() const;

    const GeodeticSetup& GetWorkingSetup() const { return m_working; }

private:
    GeodeticSetup m_working;
    int m_systemB = 0;
    int m_systemA = 0;
    GeodeticSetup m_reference;
    int m_state = 0;
};
