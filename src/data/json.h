// The program's JSON value, its one text layout and its parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrolin {

class Json {
public:
    struct Member;

    int32_t kind = 0;  // 0 null, 1 bool, 2 number, 3 string, 4 array, 5 object
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<Member> members;  // insertion order

    Json() = default;
    Json(bool value) : kind(1), boolean(value) {}
    Json(double value) : kind(2), number(value) {}
    Json(int value) : kind(2), number(value) {}
    Json(std::string&& value) : kind(3), text(std::move(value)) {}
    Json(const std::string& value) : kind(3), text(value) {}
    // Without these, a string literal would become the bool true.
    Json(const char* value) : kind(3), text(value) {}

    static Json array();
    static Json object();

    bool is_null() const { return kind == 0; }
    bool is_bool() const { return kind == 1; }
    bool is_number() const { return kind == 2; }
    bool is_string() const { return kind == 3; }
    bool is_array() const { return kind == 4; }
    bool is_object() const { return kind == 5; }

    const Json* find(const std::string& key) const;
    Json* find(const std::string& key);
    void set(const std::string& key, Json value);
    Json& member(const std::string& key);
    void push(Json value);
    bool erase(const std::string& key);

    std::string dump() const;
};

struct Json::Member {
    std::string key;
    Json value;
};

bool operator==(const Json& a, const Json& b);
inline bool operator!=(const Json& a, const Json& b) { return !(a == b); }

// The number as an integer when it is whole and within [lo, hi]; else fallback.
int32_t json_int(const Json& value, int32_t fallback, int32_t lo, int32_t hi);

void append_json_number(std::string& out, double number);
void append_json_string(std::string& out, const std::string& text);
void append_json_value(std::string& out, const Json& value, int depth);

// The parse, as a C-style tree; json_parse rests on it.
struct JsonNode {
    int32_t type;
    int32_t boolean;
    double number;
    char* string;
    size_t count;
    JsonNode* items;
    char** keys;
};

JsonNode* json_node_parse(const char* text, size_t length, char* message, size_t message_size);
void json_node_free(JsonNode* node);
void json_node_free_value(JsonNode* node);
Json json_from_tree(const JsonNode& node);

// The value, or null with the error text ("line L column C: ...") on failure;
// a success clears the error text.
Json json_parse(const std::string& text, std::string* error = nullptr);

}  // namespace ferrolin
