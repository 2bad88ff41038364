// The project as JSON, for people and tools (vdxdump, vdxpack). Key names are the record's field names;
// docs/vdx-json.md describes the form.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "document/Records.h"

// A JSON form that cannot become a project; `Pointer()` is the JSON pointer of the offending value.
class ProjectJsonError : public std::runtime_error {
public:
    ProjectJsonError(std::string pointer, const std::string& message)
        : std::runtime_error((pointer.empty() ? std::string("/") : pointer) + ": " + message),
          m_pointer(std::move(pointer)) {}
    const std::string& Pointer() const { return m_pointer; }

private:
    std::string m_pointer;
};

// Every stored value, in file order; strings as UTF-8 of their Windows-1252 bytes.
nlohmann::ordered_json ProjectToJson(const CAutorunDocRecord& doc);

// The reverse. Missing keys take the defaults (the header's initial values with version 2.00, a screen's
// defaults, the object class's constructor defaults); unknown keys, wrong types, values out of range and
// characters without a Windows-1252 byte throw ProjectJsonError.
CAutorunDocRecord ProjectFromJson(const nlohmann::ordered_json& json);
