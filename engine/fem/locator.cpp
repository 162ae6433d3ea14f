// Locator construction and destruction.
#include "engine/fem/locator.h"

locator::locator() = default;
locator::~locator() = default;
