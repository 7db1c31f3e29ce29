#include "internal/s3/signing.h"

#include <gtest/gtest.h>

#include "internal/s3/digest.h"

namespace s3 {
namespace {

// The worked examples of the S3 SigV4 documentation (header authentication).
const Credentials exampleKeys{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                              ""};
constexpr const char* exampleDate = "20130524T000000Z";
constexpr const char* emptyHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Signing, DerivesTheDocumentedSigningKey) {
  EXPECT_EQ(hexText(signingKey(exampleKeys.secretAccessKey, "20130524", "us-east-1")),
            "dbb893acc010964918f1fd433add87c70e8b0db6be30c1fbeafefa5ec6ba8378");
}

TEST(Signing, ReproducesThePublishedExamples) {
  const std::string host = "examplebucket.s3.amazonaws.com";
  const struct {
    const char* name;
    RequestToSign request;
    const char* signedHeaders;
    const char* canonicalRequestHash;
    const char* signature;
  } cases[] = {
      {"GET object",
       {"GET",
        "/test.txt",
        "",
        {{"Host", host},
         {"Range", "bytes=0-9"},
         {"x-amz-content-sha256", emptyHash},
         {"x-amz-date", exampleDate}},
        emptyHash},
       "host;range;x-amz-content-sha256;x-amz-date",
       "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972",
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT object",
       {"PUT",
        uriEncode("/test$file.text", true),
        "",
        {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
         {"Host", host},
         {"x-amz-date", exampleDate},
         {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
         {"x-amz-content-sha256", sha256Hex("Welcome to Amazon S3.")}},
        sha256Hex("Welcome to Amazon S3.")},
       "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
       "9e0e90d9c76de8fa5b200d8c849cd5b8dc7a3be3951ddb7f6a76b4158342019d",
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"GET bucket lifecycle",
       {"GET",
        "/",
        canonicalQueryString({{"lifecycle", ""}}),
        {{"Host", host}, {"x-amz-date", exampleDate}, {"x-amz-content-sha256", emptyHash}},
        emptyHash},
       "host;x-amz-content-sha256;x-amz-date",
       "9766c798316ff2757b517bc739a67f6213b4ab36dd5da2f94eaebf79c77395ca",
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"GET bucket list",
       {"GET",
        "/",
        canonicalQueryString({{"prefix", "J"}, {"max-keys", "2"}}),
        {{"Host", host}, {"x-amz-date", exampleDate}, {"x-amz-content-sha256", emptyHash}},
        emptyHash},
       "host;x-amz-content-sha256;x-amz-date",
       "df57d21db20da04d7fa30298dd4488ba3a2b47ca3a489c74750e0f1e7df1b9b7",
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(signedHeaderNames(c.request), c.signedHeaders);
    EXPECT_EQ(sha256Hex(canonicalRequest(c.request)), c.canonicalRequestHash);
    EXPECT_EQ(authorizationHeader(exampleKeys, exampleDate, "us-east-1", c.request),
              std::string("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/"
                          "s3/aws4_request,SignedHeaders=") +
                  c.signedHeaders + ",Signature=" + c.signature);
  }
}

TEST(Signing, StringToSignNamesDateScopeAndCanonicalHash) {
  const RequestToSign get{"GET",
                          "/test.txt",
                          "",
                          {{"Host", "examplebucket.s3.amazonaws.com"},
                           {"Range", "bytes=0-9"},
                           {"x-amz-content-sha256", emptyHash},
                           {"x-amz-date", exampleDate}},
                          emptyHash};
  EXPECT_EQ(stringToSign(exampleDate, "us-east-1", canonicalRequest(get)),
            "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
            "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
}

TEST(Signing, CanonicalFormsEncodeAndTrimAsS3Expects) {
  EXPECT_EQ(uriEncode("/a b/test$file+x/café.txt", true), "/a%20b/test%24file%2Bx/caf%C3%A9.txt");
  EXPECT_EQ(uriEncode("a/b~c_d-e.f!*'()", false), "a%2Fb~c_d-e.f%21%2A%27%28%29");
  EXPECT_EQ(canonicalQueryString({{"b", "x/y"}, {"a", ""}, {"a b", "1"}}), "a=&a%20b=1&b=x%2Fy");
  // Paths are not normalised: doubled slashes and dots stay as sent.
  const RequestToSign request{"GET",
                              "/my-object//example//photo.user",
                              "",
                              {{"X-Amz-Meta-Note", "  two   spaces\tand tab  "}, {"Host", "h"}},
                              emptyHash};
  EXPECT_EQ(canonicalRequest(request),
            std::string("GET\n/my-object//example//photo.user\n\nhost:h\n"
                        "x-amz-meta-note:two spaces and tab\n\nhost;x-amz-meta-note\n") +
                emptyHash);
}

TEST(Signing, AmzDateIsUtcBasicForm) {
  EXPECT_EQ(amzDate(std::chrono::system_clock::from_time_t(1369353600)), "20130524T000000Z");
  EXPECT_EQ(amzDate(std::chrono::system_clock::from_time_t(1369353600 + 3723)), "20130524T010203Z");
}

}  // namespace
}  // namespace s3
