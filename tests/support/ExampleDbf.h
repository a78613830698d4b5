#pragma once
// The example data's DBF layout, streaming writer and catalogue rows
// (examples/, namespace kvr::examples), named in the tests' namespace as the
// fixtures and tests use them.
#include "examples/CatalogueSpecs.h"
#include "examples/DbfLayout.h"
#include "examples/DbfWriter.h"

namespace kvr::test {

using examples::AppendRecord;
using examples::EncodeHeader;
using examples::TDbfFieldSpec;
using examples::TDbfHeaderSpec;
using examples::TDbfWriter;
using examples::UsesLongDescriptors;

using examples::AnexosValues;
using examples::DadosQdlValues;
using examples::RulesFor;
using examples::TabelasValues;
using examples::TDomainSpec;
using examples::TReferenceSpec;
using examples::TRuleSpec;

}  // namespace kvr::test
