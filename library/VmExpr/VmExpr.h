#pragma once

// The expression language of report designs: values (TVmEvResult), the compiled element queue,
// the evaluator, the function registry with the built-in functions and aggregates, and named
// expression environments (a report's own and the process-wide shared one).
//
// An expression is compiled once into a queue of elements in prefix order and then evaluated as
// often as asked. Names (functions, fields, named expressions) are bound when compiling, so an
// evaluation only walks the queue. Values carry their text inline and function arguments live
// on the stack, so evaluating takes nothing from the heap, except an argument holder for calls
// with more than TVmEvArgs::InlineCount arguments, the working strings of functions that
// format or convert text (a float turned into text, UPPER, FORMATNUMERIC, ...) and, once per
// thread, the room for the waiting operands of a chain of operators longer than any before.
//
// Hostile text cannot exhaust the stack: nesting deeper than TVmEvaluator::MaxNesting compiles
// to an error element. Chains of operators (1 + 1 + ... + 1) are not nesting: any length compiles
// and evaluates.

#include "library/VmExpr/VmEvArgs.h"
#include "library/VmExpr/VmEvElement.h"
#include "library/VmExpr/VmEvElementFunction.h"
#include "library/VmExpr/VmEvEmbeddedFunction.h"
#include "library/VmExpr/VmEvEnvironment.h"
#include "library/VmExpr/VmEvResult.h"
#include "library/VmExpr/VmEvaluator.h"
#include "library/VmExpr/VmFiFo.h"
#include "library/VmExpr/VmFunctionLibrary.h"
