#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "velquist/core/Utils/Aria2RpcMessages.h"

using namespace velquist::utils;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

DownloadRequest Request(std::string url) {
    DownloadRequest r;
    r.Url = std::move(url);
    return r;
}

} // namespace

TEST(Aria2RpcMessagesTests, AddUriWithUrlAndOutFileName) {
    DownloadRequest r = Request("http://127.0.0.1/a.zip");
    r.OutFileName = "a.zip";
    EXPECT_EQ(Text(Aria2RpcMessages::BuildAddUriRequestBytes(1, "s3cr3t", r)),
              R"({"jsonrpc":"2.0","id":1,"method":"aria2.addUri","params":["token:s3cr3t",)"
              R"(["http://127.0.0.1/a.zip"],{"out":"a.zip.downloading"}]})");
}

TEST(Aria2RpcMessagesTests, AddUriOptionsFollowTheirConditions) {
    struct Case {
        const char* name;
        DownloadRequest request;
        const char* options;
    };
    DownloadRequest all = Request("u");
    all.OutFileName = "f";
    all.UserAgent = "UA";
    all.Referer = "R";
    all.ForceSingleConnection = true;
    all.ExtraHeaders = std::vector<std::optional<std::string>>{"Accept: */*", std::nullopt, "X: y"};
    DownloadRequest blanks = Request("u");
    blanks.OutFileName = "   ";
    blanks.UserAgent = "";
    blanks.Referer = "\t";
    blanks.ExtraHeaders = std::vector<std::optional<std::string>>{};
    DownloadRequest single = Request("u");
    single.Referer = "R";
    single.ForceSingleConnection = true;
    const Case cases[] = {
        {"url only", Request("u"), "{}"},
        {"blanks and an empty header list", blanks, "{}"},
        {"split after referer", single, R"({"referer":"R","split":"1","max-connection-per-server":"1"})"},
        {"all", all,
         R"({"out":"f.downloading","user-agent":"UA","referer":"R","split":"1","max-connection-per-server":"1",)"
         R"("header":["Accept: */*",null,"X: y"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Text(Aria2RpcMessages::BuildAddUriRequestBytes(7, "t", c.request));
        EXPECT_EQ(body, std::string(R"({"jsonrpc":"2.0","id":7,"method":"aria2.addUri","params":["token:t",["u"],)") +
                            c.options + "]}");
    }
}

TEST(Aria2RpcMessagesTests, StringEscapingTable) {
    struct Case {
        const char* input;
        const char* written;
    };
    const Case cases[] = {
        {"plain/path-1_~.zip", "plain/path-1_~.zip"},     {"a&b=c", "a\\u0026b=c"},
        {"<>'+`", "\\u003C\\u003E\\u0027\\u002B\\u0060"}, {"q\"b\\", "q\\\"b\\\\"},
        {"\n\t\x01\x7F", "\\u000A\\u0009\\u0001\\u007F"}, {"\xC3\xA9\xE4\xB8\xAD", "\\u00E9\\u4E2D"},
        {"\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string body = Text(Aria2RpcMessages::BuildAddUriRequestBytes(1, "t", Request(c.input)));
        EXPECT_NE(body.find(std::string("[\"") + c.written + "\"]"), std::string::npos) << body;
        // A standard reader gets the value back unchanged.
        EXPECT_EQ(nlohmann::json::parse(body)["params"][1][0].get<std::string>(), c.input);
    }
}

TEST(Aria2RpcMessagesTests, UrlWithQueryReachesTheReaderUnchanged) {
    const std::string url = "https://b.s3.us-east-1.example.invalid/k?X-Amz-Date=1&X-Amz-Signature=ab+cd";
    const std::string body = Text(Aria2RpcMessages::BuildAddUriRequestBytes(1, "t", Request(url)));
    EXPECT_EQ(body.find('&'), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(body)["params"][1][0], url);
}

TEST(Aria2RpcMessagesTests, TellStatusAndGetVersionBodies) {
    EXPECT_EQ(Text(Aria2RpcMessages::BuildTellStatusRequestBytes(2, "t", "2089b05ecca3d829")),
              R"({"jsonrpc":"2.0","id":2,"method":"aria2.tellStatus","params":["token:t","2089b05ecca3d829",)"
              R"(["status","totalLength","completedLength","downloadSpeed","errorCode","errorMessage"]]})");
    EXPECT_EQ(Text(Aria2RpcMessages::BuildGetVersionRequestBytes(1000, "t")),
              R"({"jsonrpc":"2.0","id":1000,"method":"aria2.getVersion","params":["token:t"]})");
    EXPECT_EQ(Text(Aria2RpcMessages::BuildGetVersionRequestBytes(-5, "a&b")),
              R"({"jsonrpc":"2.0","id":-5,"method":"aria2.getVersion","params":["token:a\u0026b"]})");
}

TEST(Aria2RpcMessagesTests, ReadsStatusReply) {
    const auto reply = Aria2JsonContext::ReadTellStatusReply(
        R"({"id":3,"jsonrpc":"2.0","result":{"status":"active","totalLength":"100","completedLength":"40",)"
        R"("downloadSpeed":"20","gid":"x","files":[{"path":"/a","uris":[]}]}})");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->Id, 3);
    EXPECT_EQ(reply->Jsonrpc, "2.0");
    ASSERT_TRUE(reply->Result.has_value());
    EXPECT_EQ(reply->Result->Status, "active");
    EXPECT_EQ(reply->Result->TotalLength, "100");
    EXPECT_EQ(reply->Result->CompletedLength, "40");
    EXPECT_EQ(reply->Result->DownloadSpeed, "20");
    EXPECT_FALSE(reply->Result->ErrorCode.has_value());
    EXPECT_FALSE(reply->Error.has_value());
}

TEST(Aria2RpcMessagesTests, ReadsErrorReplyAndDefaults) {
    const auto error =
        Aria2JsonContext::ReadAddUriReply(R"({"id":1,"jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})");
    ASSERT_TRUE(error && error->Error);
    EXPECT_EQ(error->Error->Code, 1);
    EXPECT_EQ(error->Error->Message, "Unauthorized");
    EXPECT_FALSE(error->Result.has_value());

    const auto empty = Aria2JsonContext::ReadAddUriReply("{}");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->Id, 0);
    EXPECT_EQ(empty->Jsonrpc, "");
    EXPECT_FALSE(empty->Result || empty->Error);

    const auto nulls = Aria2JsonContext::ReadAddUriReply(R"({"jsonrpc":null,"result":null,"error":{"message":null}})");
    ASSERT_TRUE(nulls && nulls->Error);
    EXPECT_FALSE(nulls->Jsonrpc.has_value());
    EXPECT_FALSE(nulls->Result.has_value());
    EXPECT_EQ(nulls->Error->Code, 0);
    EXPECT_FALSE(nulls->Error->Message.has_value());

    EXPECT_FALSE(Aria2JsonContext::ReadAddUriReply(" null ").has_value());
    EXPECT_EQ(Aria2JsonContext::ReadAddUriReply(R"({"result":"2089b05ecca3d829"})")->Result, "2089b05ecca3d829");
}

TEST(Aria2RpcMessagesTests, MemberNamesMatchCaseExactly) {
    const auto reply = Aria2JsonContext::ReadTellStatusReply(
        R"({"Id":"x","Result":{"status":"complete"},"result":{"Status":"complete","TotalLength":5},)"
        R"("Error":{"code":"bad"}})");
    ASSERT_TRUE(reply && reply->Result);
    EXPECT_EQ(reply->Id, 0);
    EXPECT_FALSE(reply->Result->Status.has_value());
    EXPECT_FALSE(reply->Result->TotalLength.has_value());
    EXPECT_FALSE(reply->Error.has_value());
}

TEST(Aria2RpcMessagesTests, ReadsVersionReplySkippingFeatures) {
    const auto reply = Aria2JsonContext::ReadGetVersionReply(
        R"({"id":1000,"jsonrpc":"2.0","result":{"enabledFeatures":["BitTorrent","GZip"],"version":"1.36.0"}})");
    ASSERT_TRUE(reply && reply->Result);
    EXPECT_EQ(reply->Result->Version, "1.36.0");
    EXPECT_EQ(reply->Id, 1000);
}

TEST(Aria2RpcMessagesTests, ReadFailures) {
    struct Case {
        const char* name;
        const char* body;
        int kind; // 0 addUri, 1 tellStatus, 2 getVersion
    };
    const Case cases[] = {
        {"totalLength as a number", R"({"result":{"totalLength":5}})", 1},
        {"status as true", R"({"result":{"status":true}})", 1},
        {"id as text", R"({"id":"1"})", 0},
        {"id with a fraction", R"({"id":1.5})", 0},
        {"id as exponent", R"({"id":1e2})", 0},
        {"id above 32 bits", R"({"id":2147483648})", 0},
        {"id below 32 bits", R"({"id":-2147483649})", 0},
        {"id as null", R"({"id":null})", 0},
        {"code as text", R"({"error":{"code":"1"}})", 0},
        {"code above 32 bits", R"({"error":{"code":4294967296}})", 0},
        {"message as number", R"({"error":{"code":1,"message":2}})", 0},
        {"jsonrpc as number", R"({"jsonrpc":2})", 2},
        {"error as text", R"({"error":"boom"})", 0},
        {"addUri result as object", R"({"result":{"gid":"1"}})", 0},
        {"addUri result as number", R"({"result":12})", 0},
        {"status result as text", R"({"result":"x"})", 1},
        {"status result as array", R"({"result":[]})", 1},
        {"version as array", R"({"result":{"version":[]}})", 2},
        {"top-level array", R"([])", 0},
        {"top-level text", R"("x")", 2},
        {"trailing content", R"({} {})", 0},
        {"truncated", R"({"id":1,)", 1},
        {"empty body", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.kind) {
        case 0:
            EXPECT_THROW(Aria2JsonContext::ReadAddUriReply(c.body), JsonRpcParseError);
            break;
        case 1:
            EXPECT_THROW(Aria2JsonContext::ReadTellStatusReply(c.body), JsonRpcParseError);
            break;
        default:
            EXPECT_THROW(Aria2JsonContext::ReadGetVersionReply(c.body), JsonRpcParseError);
            break;
        }
    }
    // The limits of 32 bits themselves are fine.
    EXPECT_EQ(Aria2JsonContext::ReadAddUriReply(R"({"id":-2147483648})")->Id, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Aria2JsonContext::ReadAddUriReply(R"({"error":{"code":2147483647}})")->Error->Code,
              std::numeric_limits<std::int32_t>::max());
}

TEST(Aria2RpcMessagesTests, ParseLongTable) {
    struct Case {
        std::optional<std::string> text;
        std::int64_t value;
    };
    const Case cases[] = {
        {std::nullopt, 0},
        {"", 0},
        {"   ", 0},
        {"42", 42},
        {" 42 ", 42},
        {"\t+7\n", 7},
        {"-5", -5},
        {"1.5", 0},
        {"1,024", 0},
        {"0x10", 0},
        {"1e3", 0},
        {"+", 0},
        {"--1", 0},
        {"4 2", 0},
        {"abc", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"99999999999999999999", 0},
        {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        EXPECT_EQ(Aria2RpcMessages::ParseLong(c.text), c.value);
    }
}

TEST(Aria2RpcMessagesTests, Clamp0To100) {
    EXPECT_EQ(Aria2RpcMessages::Clamp0To100(-0.5), 0);
    EXPECT_EQ(Aria2RpcMessages::Clamp0To100(0), 0);
    EXPECT_EQ(Aria2RpcMessages::Clamp0To100(37.25), 37.25);
    EXPECT_EQ(Aria2RpcMessages::Clamp0To100(100), 100);
    EXPECT_EQ(Aria2RpcMessages::Clamp0To100(250), 100);
}

TEST(Aria2RpcMessagesTests, ProgressFromStatus) {
    const auto status = [](const char* s, const char* total, const char* completed, const char* speed) {
        TellStatusResult r;
        if (s) r.Status = s;
        if (total) r.TotalLength = total;
        if (completed) r.CompletedLength = completed;
        if (speed) r.DownloadSpeed = speed;
        return std::optional<TellStatusResult>(r);
    };

    const Aria2Progress active = Aria2RpcMessages::MakeProgress("g1", status("active", "1000", "250", "50"));
    EXPECT_EQ(active.Gid, "g1");
    EXPECT_EQ(active.Status, "active");
    EXPECT_DOUBLE_EQ(active.Percent, 25.0);
    EXPECT_EQ(active.TotalBytes, 1000);
    EXPECT_EQ(active.CompletedBytes, 250);
    EXPECT_EQ(active.DownloadSpeedBps, 50);
    ASSERT_TRUE(active.Eta.has_value());
    EXPECT_DOUBLE_EQ(active.Eta->count(), 15.0);

    const Aria2Progress unknownSize = Aria2RpcMessages::MakeProgress("g", status("active", "0", "10", "5"));
    EXPECT_EQ(unknownSize.Percent, 0);
    EXPECT_FALSE(unknownSize.Eta.has_value());

    const Aria2Progress over = Aria2RpcMessages::MakeProgress("g", status("active", "10", "20", "5"));
    EXPECT_EQ(over.Percent, 100);
    EXPECT_FALSE(over.Eta.has_value());

    const Aria2Progress negative = Aria2RpcMessages::MakeProgress("g", status("active", "10", "-5", "0"));
    EXPECT_EQ(negative.Percent, 0);
    EXPECT_EQ(negative.CompletedBytes, -5);
    EXPECT_FALSE(negative.Eta.has_value());

    const Aria2Progress none = Aria2RpcMessages::MakeProgress("g", std::nullopt);
    EXPECT_EQ(none.Status, "");
    EXPECT_EQ(none.Percent, 0);
    EXPECT_EQ(none.TotalBytes, 0);
    EXPECT_FALSE(none.Eta.has_value());
}

TEST(Aria2RpcMessagesTests, GlobalOptionAndFilesBodies) {
    EXPECT_EQ(Text(Aria2RpcMessages::BuildGetGlobalOptionRequestBytes(1001, "t")),
              R"({"jsonrpc":"2.0","id":1001,"method":"aria2.getGlobalOption","params":["token:t"]})");
    EXPECT_EQ(Text(Aria2RpcMessages::BuildGetFilesRequestBytes(9, "t", "2089b05ecca3d829")),
              R"({"jsonrpc":"2.0","id":9,"method":"aria2.getFiles","params":["token:t","2089b05ecca3d829"]})");
}

TEST(Aria2RpcMessagesTests, ReadsTheConfigurationFileOfTheGlobalOptions) {
    // The engine answers with every option as a string; only "conf-path" and "peer-agent" are read.
    const auto reply = Aria2JsonContext::ReadGlobalOptionReply(
        R"({"id":1001,"jsonrpc":"2.0","result":{"allow-overwrite":"false","conf-path":"\/tmp\/velquist-aria2c-0123.conf",)"
        R"("dir":"\/tmp","max-connection-per-server":"4","peer-agent":"5f0e","peer-id-prefix":"A2-1-36-0-"}})");
    ASSERT_TRUE(reply && reply->Result);
    EXPECT_EQ(reply->Id, 1001);
    EXPECT_EQ(reply->Result->ConfPath, "/tmp/velquist-aria2c-0123.conf");
    EXPECT_EQ(reply->Result->PeerAgent, "5f0e");

    const auto without =
        Aria2JsonContext::ReadGlobalOptionReply(R"({"result":{"dir":"\/tmp","Conf-Path":"x","Peer-Agent":"y"}})");
    ASSERT_TRUE(without && without->Result);
    EXPECT_EQ(without->Result->ConfPath, std::nullopt);
    EXPECT_EQ(without->Result->PeerAgent, std::nullopt);
    EXPECT_THROW(Aria2JsonContext::ReadGlobalOptionReply(R"({"result":{"conf-path":7}})"), JsonRpcParseError);
    EXPECT_THROW(Aria2JsonContext::ReadGlobalOptionReply(R"({"result":{"peer-agent":[]}})"), JsonRpcParseError);
    EXPECT_THROW(Aria2JsonContext::ReadGlobalOptionReply(R"({"result":"OK"})"), JsonRpcParseError);
}

TEST(Aria2RpcMessagesTests, ReadsTheFilesOfADownload) {
    const auto reply = Aria2JsonContext::ReadGetFilesReply(
        R"({"id":5,"jsonrpc":"2.0","result":[{"completedLength":"11","index":"1","length":"11",)"
        R"("path":"\/d\/y.downloading","selected":"true","uris":[{"status":"used","uri":"http:\/\/h\/y"}]},)"
        R"({"index":"2","path":"","selected":"false","uris":[]}]})");
    ASSERT_TRUE(reply && reply->Result);
    ASSERT_EQ(reply->Result->size(), 2u);
    EXPECT_EQ((*reply->Result)[0].Path, "/d/y.downloading");
    EXPECT_EQ((*reply->Result)[0].Length, "11");
    EXPECT_EQ((*reply->Result)[0].CompletedLength, "11");
    EXPECT_EQ((*reply->Result)[0].Selected, "true");
    EXPECT_EQ((*reply->Result)[1].Path, "");
    EXPECT_EQ((*reply->Result)[1].Selected, "false");

    EXPECT_TRUE(Aria2JsonContext::ReadGetFilesReply(R"({"result":[]})")->Result->empty());
    EXPECT_FALSE(Aria2JsonContext::ReadGetFilesReply(R"({"result":null})")->Result.has_value());
    const auto error = Aria2JsonContext::ReadGetFilesReply(R"({"error":{"code":1,"message":"GID not found"}})");
    ASSERT_TRUE(error && error->Error);
    EXPECT_EQ(error->Error->Message, "GID not found");
    for (const char* body : {R"({"result":{"path":"x"}})", R"({"result":"x"})", R"({"result":["x"]})",
                             R"({"result":[[]]})", R"({"result":[{"path":5}]})"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(Aria2JsonContext::ReadGetFilesReply(body), JsonRpcParseError);
    }
}
