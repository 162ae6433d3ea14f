// Element construction and destruction.
#include "engine/fem/element.h"

element::element() = default;
element::~element() = default;
