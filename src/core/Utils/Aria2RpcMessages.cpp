#include "velquist/core/Utils/Aria2RpcMessages.h"

#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::utils {
namespace {

// ---------------------------------------------------------------- writing

// A compact JSON writer for the three request bodies. Besides the JSON
// escapes it writes control and non-ASCII characters and & < > ' + ` as
// \u escapes, so the bodies are plain ASCII.
class RequestWriter {
public:
    explicit RequestWriter(std::size_t initialCapacity) { _bytes.reserve(initialCapacity); }

    void Raw(std::string_view text) { _bytes.insert(_bytes.end(), text.begin(), text.end()); }

    void String(std::string_view utf8) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        _bytes.push_back('"');
        for (const char16_t unit : text::Utf8ToUtf16(utf8)) {
            if (unit == u'"') {
                Raw("\\\"");
            } else if (unit == u'\\') {
                Raw("\\\\");
            } else if (unit < 0x20 || unit >= 0x7F || unit == u'&' || unit == u'<' || unit == u'>' || unit == u'\'' ||
                       unit == u'+' || unit == u'`') {
                const char escape[] = {
                    '\\',           'u', Hex[(unit >> 12) & 0xF], Hex[(unit >> 8) & 0xF], Hex[(unit >> 4) & 0xF],
                    Hex[unit & 0xF]};
                _bytes.insert(_bytes.end(), std::begin(escape), std::end(escape));
            } else {
                _bytes.push_back(static_cast<std::uint8_t>(unit));
            }
        }
        _bytes.push_back('"');
    }

    void Member(std::string_view name, std::string_view value) {
        String(name);
        Raw(":");
        String(value);
    }

    // {"jsonrpc":"2.0","id":<id>,"method":"<method>","params":["token:<secret>"
    void BeginEnvelope(std::int32_t id, std::string_view method, std::string_view secret) {
        Raw("{\"jsonrpc\":\"2.0\",\"id\":");
        Raw(std::to_string(id));
        Raw(",\"method\":");
        String(method);
        Raw(",\"params\":[");
        String(std::string("token:").append(secret));
    }

    std::vector<std::uint8_t> Finish() {
        Raw("]}");
        return {_bytes.begin(), _bytes.end()};
    }

private:
    std::vector<std::uint8_t> _bytes;
};

bool HasText(const std::optional<std::string>& value) { return value.has_value() && !text::IsBlank(*value); }

// ---------------------------------------------------------------- reading

using Json = nlohmann::json;

template <typename T>
inline constexpr bool IsFileList = std::is_same_v<T, GetFilesResult>;

template <typename TResult>
class ReplyReader final : public nlohmann::json_sax<Json> {
public:
    std::optional<JsonRpcResponse<TResult>> Reply;
    std::string Failure;

    bool null() override {
        if (_frames.empty()) {
            _topIsNull = true;
            return true;
        }
        return Scalar(Kind::Null, {}, 0);
    }
    bool boolean(bool) override { return Scalar(Kind::Other, {}, 0); }
    bool number_integer(number_integer_t value) override { return Scalar(Kind::Integer, {}, value); }
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return Scalar(Kind::Other, {}, 0);
        }
        return Scalar(Kind::Integer, {}, static_cast<std::int64_t>(value));
    }
    bool number_float(number_float_t, const string_t&) override { return Scalar(Kind::Other, {}, 0); }
    bool string(string_t& value) override { return Scalar(Kind::String, value, 0); }
    bool binary(binary_t&) override { return Scalar(Kind::Other, {}, 0); }

    bool start_object(std::size_t) override {
        if (_frames.empty()) {
            Reply.emplace();
            _frames.push_back({Frame::Top, {}});
            return true;
        }
        Frame& frame = _frames.back();
        if (frame.where == Frame::Skip) {
            _frames.push_back({Frame::Skip, {}});
            return true;
        }
        if (frame.where == Frame::ResultList) {
            if constexpr (IsFileList<TResult>) {
                Reply->Result->emplace_back();
                _frames.push_back({Frame::Result, {}});
                return true;
            }
        }
        if (frame.where == Frame::Top && frame.key == "error") {
            Reply->Error.emplace();
            _frames.push_back({Frame::Error, {}});
            return true;
        }
        if (frame.where == Frame::Top && frame.key == "result") {
            if constexpr (std::is_same_v<TResult, std::string>) {
                return Fail("\"result\" must be a string");
            } else if constexpr (IsFileList<TResult>) {
                return Fail("\"result\" must be an array");
            } else {
                Reply->Result.emplace();
                _frames.push_back({Frame::Result, {}});
                return true;
            }
        }
        if (IsKnownMember(frame)) return Fail("\"" + frame.key + "\" has the wrong type");
        _frames.push_back({Frame::Skip, {}});
        return true;
    }

    bool key(string_t& name) override {
        _frames.back().key = name;
        return true;
    }

    bool end_object() override {
        _frames.pop_back();
        return true;
    }

    bool start_array(std::size_t) override {
        if (_frames.empty()) return Fail("the reply is not a JSON object");
        Frame& frame = _frames.back();
        if constexpr (IsFileList<TResult>) {
            if (frame.where == Frame::Top && frame.key == "result") {
                Reply->Result.emplace();
                _frames.push_back({Frame::ResultList, {}, true});
                return true;
            }
        }
        if (frame.where == Frame::ResultList) return Fail("the entries of \"result\" must be objects");
        if (frame.where != Frame::Skip && IsKnownMember(frame)) {
            return Fail("\"" + frame.key + "\" has the wrong type");
        }
        _frames.push_back({Frame::Skip, {}, true});
        return true;
    }

    bool end_array() override {
        _frames.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        if (Failure.empty()) Failure = "invalid JSON at byte " + std::to_string(position) + ": " + error.what();
        return false;
    }

    bool TopIsNull() const { return _topIsNull; }

private:
    enum class Kind { Null, Integer, String, Other };
    struct Frame {
        enum Where { Top, Error, Result, ResultList, Skip } where;
        std::string key;
        bool isArray = false;
    };

    bool Fail(std::string message) {
        Failure = std::move(message);
        return false;
    }

    bool IsKnownMember(const Frame& frame) const {
        const std::string& k = frame.key;
        switch (frame.where) {
        case Frame::Top:
            return k == "id" || k == "jsonrpc" || k == "result" || k == "error";
        case Frame::Error:
            return k == "code" || k == "message";
        case Frame::Result:
            if constexpr (std::is_same_v<TResult, TellStatusResult>) {
                return k == "status" || k == "totalLength" || k == "completedLength" || k == "downloadSpeed" ||
                       k == "errorCode" || k == "errorMessage";
            } else if constexpr (std::is_same_v<TResult, GetVersionResult>) {
                return k == "version";
            } else if constexpr (std::is_same_v<TResult, GlobalOptionResult>) {
                return k == "conf-path" || k == "peer-agent";
            } else if constexpr (IsFileList<TResult>) {
                return k == "path" || k == "length" || k == "completedLength" || k == "selected";
            } else {
                return false;
            }
        case Frame::ResultList:
        case Frame::Skip:
            return false;
        }
        return false;
    }

    bool Int32(std::int32_t& target, Kind kind, std::int64_t value, const std::string& name) {
        if (kind != Kind::Integer || value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return Fail("\"" + name + "\" must be a 32-bit integer");
        }
        target = static_cast<std::int32_t>(value);
        return true;
    }

    bool Text(std::optional<std::string>& target, Kind kind, std::string& value, const std::string& name) {
        if (kind == Kind::Null) {
            target.reset();
            return true;
        }
        if (kind != Kind::String) return Fail("\"" + name + "\" must be a string");
        target = std::move(value);
        return true;
    }

    bool ResultText(TellStatusResult& r, Kind kind, std::string& value, const std::string& k) {
        if (k == "status") return Text(r.Status, kind, value, k);
        if (k == "totalLength") return Text(r.TotalLength, kind, value, k);
        if (k == "completedLength") return Text(r.CompletedLength, kind, value, k);
        if (k == "downloadSpeed") return Text(r.DownloadSpeed, kind, value, k);
        if (k == "errorCode") return Text(r.ErrorCode, kind, value, k);
        if (k == "errorMessage") return Text(r.ErrorMessage, kind, value, k);
        return true;
    }

    bool ResultText(GetVersionResult& r, Kind kind, std::string& value, const std::string& k) {
        if (k == "version") return Text(r.Version, kind, value, k);
        return true;
    }

    bool ResultText(GlobalOptionResult& r, Kind kind, std::string& value, const std::string& k) {
        if (k == "conf-path") return Text(r.ConfPath, kind, value, k);
        if (k == "peer-agent") return Text(r.PeerAgent, kind, value, k);
        return true;
    }

    bool ResultText(Aria2FileEntry& r, Kind kind, std::string& value, const std::string& k) {
        if (k == "path") return Text(r.Path, kind, value, k);
        if (k == "length") return Text(r.Length, kind, value, k);
        if (k == "completedLength") return Text(r.CompletedLength, kind, value, k);
        if (k == "selected") return Text(r.Selected, kind, value, k);
        return true;
    }

    bool Scalar(Kind kind, std::string value, std::int64_t number) {
        if (_frames.empty()) return Fail("the reply is not a JSON object");
        Frame& frame = _frames.back();
        const std::string& k = frame.key;
        switch (frame.where) {
        case Frame::Skip:
            return true;
        case Frame::Top:
            if (k == "id") return Int32(Reply->Id, kind, number, k);
            if (k == "jsonrpc") return Text(Reply->Jsonrpc, kind, value, k);
            if (k == "error") {
                if (kind != Kind::Null) return Fail("\"error\" must be an object");
                Reply->Error.reset();
                return true;
            }
            if (k == "result") {
                if (kind == Kind::Null) {
                    Reply->Result.reset();
                    return true;
                }
                if constexpr (std::is_same_v<TResult, std::string>) {
                    if (kind != Kind::String) return Fail("\"result\" must be a string");
                    Reply->Result = std::move(value);
                    return true;
                } else if constexpr (IsFileList<TResult>) {
                    return Fail("\"result\" must be an array");
                } else {
                    return Fail("\"result\" must be an object");
                }
            }
            return true;
        case Frame::Error:
            if (k == "code") return Int32(Reply->Error->Code, kind, number, k);
            if (k == "message") return Text(Reply->Error->Message, kind, value, k);
            return true;
        case Frame::ResultList:
            return Fail("the entries of \"result\" must be objects");
        case Frame::Result:
            if constexpr (std::is_same_v<TResult, std::string>) {
                return true;
            } else if constexpr (IsFileList<TResult>) {
                return ResultText(Reply->Result->back(), kind, value, k);
            } else {
                return ResultText(*Reply->Result, kind, value, k);
            }
        }
        return true;
    }

    std::vector<Frame> _frames;
    bool _topIsNull = false;
};

template <typename TResult>
std::optional<JsonRpcResponse<TResult>> ReadReply(std::string_view body) {
    ReplyReader<TResult> reader;
    const bool ok = Json::sax_parse(body.begin(), body.end(), &reader, nlohmann::json::input_format_t::json, true);
    if (!ok) {
        throw JsonRpcParseError("The RPC reply could not be read: " +
                                (reader.Failure.empty() ? std::string("invalid JSON") : reader.Failure) + ".");
    }
    if (reader.TopIsNull()) return std::nullopt;
    return std::move(reader.Reply);
}

} // namespace

std::optional<JsonRpcResponseString> Aria2JsonContext::ReadAddUriReply(std::string_view body) {
    return ReadReply<std::string>(body);
}

std::optional<JsonRpcResponseTellStatus> Aria2JsonContext::ReadTellStatusReply(std::string_view body) {
    return ReadReply<TellStatusResult>(body);
}

std::optional<JsonRpcResponseGetVersion> Aria2JsonContext::ReadGetVersionReply(std::string_view body) {
    return ReadReply<GetVersionResult>(body);
}

std::optional<JsonRpcResponseGlobalOption> Aria2JsonContext::ReadGlobalOptionReply(std::string_view body) {
    return ReadReply<GlobalOptionResult>(body);
}

std::optional<JsonRpcResponseGetFiles> Aria2JsonContext::ReadGetFilesReply(std::string_view body) {
    return ReadReply<GetFilesResult>(body);
}

std::vector<std::uint8_t> Aria2RpcMessages::BuildAddUriRequestBytes(std::int32_t id, std::string_view secret,
                                                                    const DownloadRequest& req) {
    RequestWriter w(768);
    w.BeginEnvelope(id, "aria2.addUri", secret);
    w.Raw(",[");
    w.String(req.Url);
    w.Raw("],{");
    bool first = true;
    const auto separate = [&] {
        if (!first) w.Raw(",");
        first = false;
    };
    if (HasText(req.OutFileName)) {
        separate();
        w.Member("out", *req.OutFileName + ".downloading");
    }
    if (HasText(req.UserAgent)) {
        separate();
        w.Member("user-agent", *req.UserAgent);
    }
    if (HasText(req.Referer)) {
        separate();
        w.Member("referer", *req.Referer);
    }
    if (req.ForceSingleConnection) {
        separate();
        w.Member("split", "1");
        w.Raw(",");
        w.Member("max-connection-per-server", "1");
    }
    if (req.ExtraHeaders && !req.ExtraHeaders->empty()) {
        separate();
        w.String("header");
        w.Raw(":[");
        for (std::size_t i = 0; i < req.ExtraHeaders->size(); ++i) {
            if (i > 0) w.Raw(",");
            const auto& line = (*req.ExtraHeaders)[i];
            if (line) {
                w.String(*line);
            } else {
                w.Raw("null");
            }
        }
        w.Raw("]");
    }
    w.Raw("}");
    return w.Finish();
}

std::vector<std::uint8_t> Aria2RpcMessages::BuildTellStatusRequestBytes(std::int32_t id, std::string_view secret,
                                                                        std::string_view gid) {
    RequestWriter w(256);
    w.BeginEnvelope(id, "aria2.tellStatus", secret);
    w.Raw(",");
    w.String(gid);
    w.Raw(",[");
    const char* const keys[] = {"status",        "totalLength", "completedLength",
                                "downloadSpeed", "errorCode",   "errorMessage"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        if (i > 0) w.Raw(",");
        w.String(keys[i]);
    }
    w.Raw("]");
    return w.Finish();
}

std::vector<std::uint8_t> Aria2RpcMessages::BuildGetVersionRequestBytes(std::int32_t id, std::string_view secret) {
    RequestWriter w(128);
    w.BeginEnvelope(id, "aria2.getVersion", secret);
    return w.Finish();
}

std::vector<std::uint8_t> Aria2RpcMessages::BuildGetGlobalOptionRequestBytes(std::int32_t id, std::string_view secret) {
    RequestWriter w(128);
    w.BeginEnvelope(id, "aria2.getGlobalOption", secret);
    return w.Finish();
}

std::vector<std::uint8_t> Aria2RpcMessages::BuildGetFilesRequestBytes(std::int32_t id, std::string_view secret,
                                                                      std::string_view gid) {
    RequestWriter w(128);
    w.BeginEnvelope(id, "aria2.getFiles", secret);
    w.Raw(",");
    w.String(gid);
    return w.Finish();
}

std::int64_t Aria2RpcMessages::ParseLong(const std::optional<std::string>& text) {
    if (!text) return 0;
    const std::string& s = *text;
    const auto isWhite = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isWhite(s[begin])) ++begin;
    while (end > begin && isWhite(s[end - 1])) --end;
    if (begin == end) return 0;
    bool negative = false;
    if (s[begin] == '+' || s[begin] == '-') {
        negative = s[begin] == '-';
        ++begin;
    }
    if (begin == end) return 0;
    // Accumulate as a negative number so that the minimum value fits.
    std::int64_t value = 0;
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = begin; i < end; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return 0;
        const int digit = c - '0';
        if (value < (Min + digit) / 10) return 0;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == Min) return 0;
    return -value;
}

double Aria2RpcMessages::Clamp0To100(double value) {
    if (value < 0) return 0;
    if (value > 100) return 100;
    return value;
}

Aria2Progress Aria2RpcMessages::MakeProgress(const std::string& gid, const std::optional<TellStatusResult>& result) {
    const TellStatusResult r = result.value_or(TellStatusResult{});
    const std::int64_t total = ParseLong(r.TotalLength);
    const std::int64_t completed = ParseLong(r.CompletedLength);
    const std::int64_t speed = ParseLong(r.DownloadSpeed);
    const double percent = total > 0 ? static_cast<double>(completed) * 100.0 / static_cast<double>(total) : 0.0;

    Aria2Progress progress;
    progress.Gid = gid;
    progress.Status = r.Status.value_or(std::string());
    progress.Percent = Clamp0To100(percent);
    progress.CompletedBytes = completed;
    progress.TotalBytes = total;
    progress.DownloadSpeedBps = speed;
    if (speed > 0 && total > completed) {
        progress.Eta = std::chrono::duration<double>((static_cast<double>(total) - static_cast<double>(completed)) /
                                                     static_cast<double>(speed));
    }
    return progress;
}

} // namespace velquist::utils
