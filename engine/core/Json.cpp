#include "engine/core/Json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

namespace {

// What an ordered_json object is underneath: its members, in order, in a vector.
using Members = std::vector<std::pair<const std::string, Json>>;

// Builds the document like nlohmann's own DOM parser (a repeated key keeps its first place
// and its last value), but finds repeated keys through a hash index once an object grows
// past a few members: the ordered map searches linearly, which made loading an object of n
// members take n^2 steps.
class Builder {
public:
    explicit Builder(Json& root) : root_(root) {}

    bool null() { return Put(Json(nullptr)); }
    bool boolean(bool v) { return Put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return Put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Put(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Put(Json(v)); }
    bool string(Json::string_t& v) { return Put(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return Put(Json(Json::binary_t(std::move(v)))); }

    bool start_object(std::size_t) {
        Json* j = Place(Json(Json::value_t::object));
        stack_.push_back({j, nullptr, nullptr});
        return true;
    }
    bool key(Json::string_t& k) {
        Frame& f = stack_.back();
        auto& members = static_cast<Members&>(f.value->get_ref<Json::object_t&>());
        size_t at = members.size();
        if (f.index) {
            at = f.index->Find(members, k);
            if (at == members.size()) {
                members.emplace_back(std::move(k), nullptr);
                f.index->Add(members);
            }
        } else {
            for (size_t i = 0; i < members.size(); ++i)
                if (members[i].first == k) {
                    at = i;
                    break;
                }
            if (at == members.size()) {
                members.emplace_back(std::move(k), nullptr);
                if (members.size() > kIndexFrom) f.index = std::make_unique<Index>(members);
            }
        }
        members[at].second = nullptr;  // a repeated key: its last value counts
        f.target = &members[at].second;
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        Json* j = Place(Json(Json::value_t::array));
        stack_.push_back({j, nullptr, nullptr});
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& ex) {
        failed_ = true;
        position_ = position;
        id_ = ex.id;
        what_ = ex.what();
        return false;
    }

    bool failed() const { return failed_; }
    std::string Error(const std::string& text) const {
        std::string what = what_;
        if (id_ >= 100 && id_ < 200) {
            // Byte offset into line and column, for people.
            size_t off = std::min<size_t>(position_, text.size());
            int line = 1, col = 1;
            for (size_t i = 0; i + 1 < off; ++i) {
                if (text[i] == '\n') {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
            auto pos = what.find("; ");
            return "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                   (pos == std::string::npos ? what : what.substr(pos + 2));
        }
        // A number too large for a double ("1e999") is bad input all the same.
        auto pos = what.find("] ");
        return pos == std::string::npos ? what : what.substr(pos + 2);
    }

private:
    static constexpr size_t kIndexFrom = 16;

    // Open addressing over member positions, with each member's hash kept so growing never
    // hashes a key twice: flat arrays, where a node-based map spent most of a large load in
    // allocation and cache misses.
    class Index {
    public:
        explicit Index(const Members& members) {
            hashes_.reserve(members.size() * 2);
            for (const auto& m : members) hashes_.push_back(Hash(m.first));
            Rebuild(members.size() * 4);
        }
        // The position of key k among the members, or members.size(); remembers k's hash for
        // the Add that follows a miss.
        size_t Find(const Members& members, const std::string& k) {
            pending_ = Hash(k);
            for (size_t i = pending_ & mask_;; i = (i + 1) & mask_) {
                uint32_t s = slots_[i];
                if (s == 0) return members.size();
                if (hashes_[s - 1] == pending_ && members[s - 1].first == k) return s - 1;
            }
        }
        // Indexes the member just appended (the key of the last Find).
        void Add(const Members& members) {
            hashes_.push_back(pending_);
            if (members.size() * 2 > slots_.size()) {
                Rebuild(slots_.size() * 2);
            } else {
                Place(members.size() - 1);
            }
        }

    private:
        static size_t Hash(const std::string& k) { return std::hash<std::string>{}(k); }
        void Rebuild(size_t atLeast) {
            size_t n = 64;
            while (n < atLeast) n *= 2;
            slots_.assign(n, 0);
            mask_ = n - 1;
            for (size_t m = 0; m < hashes_.size(); ++m) Place(m);
        }
        void Place(size_t member) {
            size_t i = hashes_[member] & mask_;
            while (slots_[i] != 0) i = (i + 1) & mask_;
            slots_[i] = static_cast<uint32_t>(member + 1);
        }
        std::vector<uint32_t> slots_;  // member position + 1; 0 is empty
        std::vector<size_t> hashes_;   // per member, in member order
        size_t mask_ = 0;
        size_t pending_ = 0;
    };

    struct Frame {
        Json* value;
        Json* target;  // the member whose value comes next (objects only)
        std::unique_ptr<Index> index;
    };

    // Stores a value where the document expects the next one and returns it.
    Json* Place(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = stack_.back();
        if (f.value->is_array()) {
            auto& arr = f.value->get_ref<Json::array_t&>();
            arr.push_back(std::move(v));
            return &arr.back();
        }
        *f.target = std::move(v);
        return f.target;
    }
    bool Put(Json&& v) {
        Place(std::move(v));
        return true;
    }

    Json& root_;
    std::vector<Frame> stack_;
    bool failed_ = false;
    size_t position_ = 0;
    int id_ = 0;
    std::string what_;
};

}  // namespace

std::optional<Json> ParseJson(const std::string& text, std::string* error) {
    Json root;
    Builder b(root);
    bool ok = false;
    try {
        ok = Json::sax_parse(text, &b, Json::input_format_t::json, true) && !b.failed();
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    if (!ok) {
        if (error) *error = b.Error(text);
        return std::nullopt;
    }
    return root;
}

std::string DumpJson(const Json& j, int indent) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void AppendMember(Json& object, std::string key, Json value) {
    static_cast<Members&>(object.get_ref<Json::object_t&>())
        .emplace_back(std::move(key), std::move(value));
}

}  // namespace engine
