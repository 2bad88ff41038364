// The JSON Schema of the project's JSON form and the human field reference, both made from the one field list
// that drives the reader, the writer and the JSON form (RecordFields.h). docs/vdx-project.schema.json and
// docs/vdx-fields.md are these texts; vdxpack --schema and --field-reference print them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Draft 2020-12. Accepts what vdxpack accepts (styles, "$schema") but for values outside a field's meaningful
// range, which vdxpack stores as they are.
nlohmann::ordered_json ProjectJsonSchema();

// Markdown: every key of every record with its type, default, unit, range and the meaning of its values.
std::string ProjectFieldReference();
