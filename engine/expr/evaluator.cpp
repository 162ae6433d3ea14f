// Evaluator construction and destruction.
#include "engine/expr/evaluator.h"

evaluator::evaluator() = default;
evaluator::~evaluator() = default;
