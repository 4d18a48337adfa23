// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Varneth::Tools::q5t {

/// A JSON value to print: what q5t's --json output is built from. Objects keep their keys
/// in the order they were set, so that the output reads like the text form.
class Json {
public:
    static Json Object();
    static Json Array();
    static Json String(const std::string& text);
    /// A number with `decimals` places (classic notation); null when it is not finite.
    static Json Number(double value, int decimals);
    static Json Integer(long long value);
    static Json Bool(bool value);
    static Json Null();

    /// Sets `key` of an object (replacing an earlier value of the same key); returns *this.
    Json& Set(const std::string& key, Json value);
    /// Appends to an array; returns *this.
    Json& Append(Json value);

    /// The value as JSON text, indented by two blanks per level, without a final newline.
    std::string Text() const;

private:
    enum class Kind { Scalar, Object, Array };
    explicit Json(Kind kind, std::string scalar = std::string())
        : kind_(kind), scalar_(std::move(scalar)) {}
    void Write(std::string& out, int depth) const;

    Kind kind_;
    std::string scalar_; ///< the JSON text of a scalar
    std::vector<std::pair<std::string, Json>> members_;
    std::vector<Json> items_;
};

} // namespace Varneth::Tools::q5t
