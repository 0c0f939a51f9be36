#pragma once
// Canvas readings see the library through the intelligence object's host,
// and read only while that object holds a key.

#include "Velmora/intelligence/CanvasReadings.h"

#include <memory>

namespace velmora {

class Intelligence;
class IntelligenceHost;

std::unique_ptr<CanvasReadingsHost> makeCanvasReadingsHost(const Intelligence& intelligence,
                                                           const IntelligenceHost& host);

} // namespace velmora
