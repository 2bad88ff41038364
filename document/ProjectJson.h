// The project as JSON, for people and tools (vdxdump, vdxpack). Key names are the record's field names;
// docs/vdx-json.md describes the form.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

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

// The keys a record of `kind` takes in the JSON form ("screen", or an object's class name such as
// "CControlButton"), in file order, without "style"; empty for an unknown kind. A style's "for" names kinds.
std::vector<std::string> RecordKeys(const std::string& kind);
// "screen" and the graphic object classes: what a style's "for" may name.
std::vector<std::string> StyleKinds();

// Every stored value, in file order; strings as UTF-8 of their Windows-1252 bytes.
nlohmann::ordered_json ProjectToJson(const CAutorunDocRecord& doc);

// The reverse. Missing keys take the defaults (the header's initial values with version 2.00, a screen's
// defaults, the object class's constructor defaults); unknown keys, wrong types, values out of range and
// characters without a Windows-1252 byte throw ProjectJsonError.
CAutorunDocRecord ProjectFromJson(const nlohmann::ordered_json& json);
