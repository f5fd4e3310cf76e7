/*
 * Keeps one process-wide factory behind a mutex and runs it on request to equip a line
 * transformation.
 */
#include "geodesy_legacy/chart_datum_factory.h"

#include "platform/win/never_destroyed.h"

#include <mutex>
#include <utility>

namespace Vyk::ChartDatum {

namespace chart_datum_detail {

std::mutex& FactoryMutex()
{
    // Built on first use, so registration works even during static initialisation.
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: a thread still running at exit may set a transformer up.
Factory& RegisteredFactory()
{
    static win::NeverDestroyed<Factory> factory;
    return *factory;
}

} // namespace chart_datum_detail

void SetFactory(Factory factory)
{
    std::lock_guard lock(chart_datum_detail::FactoryMutex());
    chart_datum_detail::RegisteredFactory() = std::move(factory);
}

void InitChartDatum(CDatumTrafo& trafo, CSurveyLineTransformation& transformation)
{
    Factory factory;
    {
        // Only the copy is made under the lock. The factory then runs unlocked, so it may call
        // SetFactory itself without deadlock.
        std::lock_guard lock(chart_datum_detail::FactoryMutex());
        factory = chart_datum_detail::RegisteredFactory();
    }
    if (factory)
        factory(trafo, transformation);
}

} // namespace Vyk::ChartDatum
