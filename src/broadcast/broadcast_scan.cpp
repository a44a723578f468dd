#include "broadcast/broadcast_scan.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "frame/json_builder.h"

namespace broadcast {
namespace {

ActionKind ActionOfText(std::string_view text, std::string_view ourAction) {
    return text == ourAction ? ActionKind::Ours : ActionKind::Foreign;
}

// The SAX handler of ScanBroadcast. Depths count the arrays and objects open
// around an event: the message object is depth 1, its header and body 2. A
// key names the member whose value is the very next event, so only keys
// directly in the message or in its header object are looked at; any other
// value is passed over.
class Scanner {
public:
    Scanner(std::string_view ourAction, ScannedBroadcast& parts) : ourAction_(ourAction), parts_(parts) {}

    bool null() { return InBody() ? body_->null() : Scalar(); }
    bool boolean(bool value) { return InBody() ? body_->boolean(value) : Scalar(); }
    bool number_integer(nx::Json::number_integer_t value) {
        return InBody() ? body_->number_integer(value) : Scalar();
    }
    bool number_unsigned(nx::Json::number_unsigned_t value) {
        return InBody() ? body_->number_unsigned(value) : Scalar();
    }
    bool number_float(nx::Json::number_float_t value, const std::string& text) {
        return InBody() ? body_->number_float(value, text) : Scalar();
    }
    bool binary(nx::Json::binary_t& value) { return InBody() ? body_->binary(value) : Scalar(); }
    bool string(std::string& value);
    bool key(std::string& name);
    bool start_object(std::size_t size) { return Open(true, size); }
    bool start_array(std::size_t size) { return Open(false, size); }
    bool end_object() { return Close(true); }
    bool end_array() { return Close(false); }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    // The member whose value comes next.
    enum class Pending { None, Header, Body, Action };

    bool InBody() const { return bodyDepth_ != 0 && depth_ >= bodyDepth_; }
    Pending TakePending() { return std::exchange(pending_, Pending::None); }
    // A value that is neither a string nor an array or object.
    bool Scalar();
    bool Open(bool isObject, std::size_t size);
    bool Close(bool isObject);

    std::string_view ourAction_;
    ScannedBroadcast& parts_;
    std::optional<nx::JsonBuilder> body_;
    int depth_ = 0;
    int bodyDepth_ = 0;    // depth of the body object being built, or 0
    int headerDepth_ = 0;  // depth of the header object being read, or 0
    Pending pending_ = Pending::None;
};

bool Scanner::string(std::string& value) {
    if (InBody()) return body_->string(value);
    switch (TakePending()) {
        case Pending::Header:
            parts_.header = PartKind::Text;
            parts_.headerText = value;
            break;
        case Pending::Body:
            parts_.body = PartKind::Text;
            parts_.bodyText = value;
            break;
        case Pending::Action:
            parts_.action = ActionOfText(value, ourAction_);
            break;
        case Pending::None:
            break;
    }
    return true;
}

bool Scanner::Scalar() {
    switch (TakePending()) {
        case Pending::Header:
            parts_.header = PartKind::Other;
            break;
        case Pending::Body:
            parts_.body = PartKind::Other;
            break;
        case Pending::Action:
            parts_.action = ActionKind::NotText;
            break;
        case Pending::None:
            break;
    }
    return true;
}

bool Scanner::key(std::string& name) {
    if (InBody()) return body_->key(name);
    // Compared as views, so that a name of another length costs no comparison of bytes.
    using namespace std::string_view_literals;
    const std::string_view member = name;
    if (headerDepth_ != 0 && depth_ == headerDepth_) {
        pending_ = member == "action"sv ? Pending::Action : Pending::None;
    } else if (depth_ == 1) {
        pending_ = member == "header"sv ? Pending::Header
                   : member == "body"sv ? Pending::Body
                                        : Pending::None;
    }
    return true;
}

bool Scanner::Open(bool isObject, std::size_t size) {
    if (++depth_ > nx::kMaxJsonNesting) return false;
    if (InBody()) return isObject ? body_->start_object(size) : body_->start_array(size);
    if (depth_ == 1) return true;  // the message
    const Pending member = TakePending();
    if (isObject && member == Pending::Header) {
        parts_.header = PartKind::Object;
        parts_.action = ActionKind::Missing;
        headerDepth_ = depth_;
        return true;
    }
    if (isObject && member == Pending::Body) {
        parts_.body = PartKind::Object;
        body_.emplace(parts_.bodyValue);
        bodyDepth_ = depth_;
        return body_->start_object(size);
    }
    if (member == Pending::Header) parts_.header = PartKind::Other;
    if (member == Pending::Body) parts_.body = PartKind::Other;
    if (member == Pending::Action) parts_.action = ActionKind::NotText;
    return true;
}

bool Scanner::Close(bool isObject) {
    bool closed = true;
    if (InBody()) {
        closed = isObject ? body_->end_object() : body_->end_array();
        if (depth_ == bodyDepth_) bodyDepth_ = 0;
    } else if (depth_ == headerDepth_) {
        headerDepth_ = 0;
    }
    --depth_;
    return closed;
}

}  // namespace

bool ScanBroadcast(std::string_view text, std::string_view ourAction, ScannedBroadcast& parts) {
    Scanner scanner(ourAction, parts);
    return nx::Json::sax_parse(text.begin(), text.end(), &scanner);
}

ActionKind ActionOf(const nx::Json& header, std::string_view ourAction) {
    const nx::Json* action = nx::FindMember(header, "action");
    if (action == nullptr) return ActionKind::Missing;
    if (!action->is_string()) return ActionKind::NotText;
    return ActionOfText(action->get_ref<const std::string&>(), ourAction);
}

}  // namespace broadcast
