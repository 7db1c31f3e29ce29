/*
 * Checks how a session finds its region, keys and endpoint, and how the remote chain gets keys
 * over HTTP. The Session tests write shared files into a scratch folder, set a few variables and
 * read what newSession() returns. The Credentials tests point the chain at a fake service on a
 * loopback port that logs what it is asked, so they check the order of the calls as well as the
 * keys. Environment variables are shared by the whole process, so each test starts from the
 * cleared set and makes its changes through a ScopedEnv.
 */
#include "internal/s3/credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "internal/s3/session.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch.h"
#include "tests/support/test_environment.h"

namespace s3 {
namespace {

using kit::testing::ScopedEnv;
using kit::testing::ScratchDir;
using ::testing::HasSubstr;

// One profile has spaces around its equals signs and the other mostly none, so the parser has to
// take both. Only work has a session token; default must yield an empty one.
const char* const credentialsFile = R"(# two profiles
[default]
aws_access_key_id = DEFAULTKEY
aws_secret_access_key = defaultsecret

[work]
aws_access_key_id=WORKKEY
aws_secret_access_key=worksecret
aws_session_token = worktoken
)";

// The work section repeats the key id to show that the credentials file wins: WORKKEY is expected,
// not IGNOREDKEY. The endpoint nested under services must not reach the session either, whose
// endpoint stays empty for that profile.
const char* const configFile = R"([default]
region = eu-central-1

[profile work]
region = ap-south-1
aws_access_key_id = IGNOREDKEY
services = local
[services local]
s3 =
  endpoint_url = http://ignored
)";

// One row: env is laid over the cleared environment, and the strings after it are the expected
// session. An empty string expects an empty value; it does not skip the check.
struct SessionCase {
  const char* name;
  ScopedEnv::Changes env;
  std::string accessKeyId, sessionToken, region, endpoint;
};

TEST(Session, DiscoversRegionCredentialsAndEndpointInSdkOrder) {
  ScratchDir dir;
  const std::string creds = dir.write("credentials", credentialsFile);
  const std::string config = dir.write("config", configFile);
  const SessionCase cases[] = {
      {"default profile from the files", {}, "DEFAULTKEY", "", "eu-central-1", ""},
      {"named profile, credentials file wins",
       {{"AWS_PROFILE", "work"}},
       "WORKKEY",
       "worktoken",
       "ap-south-1",
       ""},
      {"environment beats the files",
       {{"AWS_ACCESS_KEY_ID", "ENVKEY"},
        {"AWS_SECRET_ACCESS_KEY", "envsecret"},
        {"AWS_SESSION_TOKEN", "envtoken"},
        {"AWS_DEFAULT_REGION", "us-west-2"}},
       "ENVKEY",
       "envtoken",
       "us-west-2",
       ""},
      {"AWS_REGION beats AWS_DEFAULT_REGION",
       {{"AWS_REGION", "sa-east-1"}, {"AWS_DEFAULT_REGION", "us-west-2"}},
       "DEFAULTKEY",
       "",
       "sa-east-1",
       ""},
      {"an id without a secret is no credential",
       {{"AWS_ACCESS_KEY_ID", "ENVKEY"}},
       "DEFAULTKEY",
       "",
       "eu-central-1",
       ""},
      {"S3 endpoint beats the general one",
       {{"AWS_ENDPOINT_URL", "http://general:1"}, {"AWS_ENDPOINT_URL_S3", "http://127.0.0.1:9/"}},
       "DEFAULTKEY",
       "",
       "eu-central-1",
       "http://127.0.0.1:9"},
      {"general endpoint",
       {{"AWS_ENDPOINT_URL", "https://store.example"}},
       "DEFAULTKEY",
       "",
       "eu-central-1",
       "https://store.example"},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew in each round, so that no variable of one row reaches the next. The row's own
    // changes go in last, over the file paths.
    ScopedEnv env(kit::testing::clearedAwsEnvironment());
    env.set("AWS_SHARED_CREDENTIALS_FILE", creds);
    env.set("AWS_CONFIG_FILE", config);
    for (const auto& [name, value] : c.env) env.set(name, value);
    const auto session = newSession();
    ASSERT_TRUE(session) << session.error().message;
    // credentials is an optional inside a successful session, so it needs its own check before the
    // lines below look into it.
    ASSERT_TRUE(session->credentials);
    EXPECT_EQ(session->credentials->accessKeyId, c.accessKeyId);
    EXPECT_EQ(session->credentials->sessionToken, c.sessionToken);
    EXPECT_EQ(session->region, c.region);
    EXPECT_EQ(session->endpoint, c.endpoint);
  }
}

TEST(Session, FailsOnAnUnknownProfileOrABadEndpointWithoutNamingSecrets) {
  ScratchDir dir;
  ScopedEnv env(kit::testing::clearedAwsEnvironment());
  env.set("AWS_SHARED_CREDENTIALS_FILE", dir.write("credentials", credentialsFile));
  env.set("AWS_PROFILE", "missing");
  auto session = newSession();
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().message,
            "AWS profile \"missing\" is in neither the shared credentials nor the config file");

  // The bad profile has to go before the next step, or its error could come in place of the
  // endpoint's.
  env.set("AWS_PROFILE", std::nullopt);
  env.set("AWS_ENDPOINT_URL", "ftp://store.example");
  session = newSession();
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().message, "invalid S3 endpoint: unsupported protocol scheme \"ftp\"");

  // A shared file that is no regular file is refused, not read without end.
  env.set("AWS_ENDPOINT_URL", std::nullopt);
  for (const char* variable : {"AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE"}) {
    // Clears again inside the outer scope, where the credentials path set above still holds, so
    // that only the variable of this round names a file.
    ScopedEnv device(kit::testing::clearedAwsEnvironment());
    device.set(variable, "/dev/zero");
    session = newSession();
    ASSERT_FALSE(session) << variable;
    EXPECT_EQ(session.error().message,
              "failed to read shared AWS file: read /dev/zero: not a regular file");
  }

  // No files, no variables: the session exists, its requests will fail.
  ScopedEnv bare(kit::testing::clearedAwsEnvironment());
  // Success does not mean that keys were found: callers have to test credentials themselves.
  session = newSession();
  ASSERT_TRUE(session) << session.error().message;
  EXPECT_FALSE(session->credentials);
  EXPECT_EQ(session->region, "");
}

// A fake metadata service: IMDSv2 (token, then role list, then role), the
// container endpoint, and what it was asked.
struct FakeMetadata {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  bool tokensRefused = false;  // an IMDSv1-only service
  // The token, role and container handlers append before their answer goes out, so the entries are
  // there once the client's call returns. A request to /container-error leaves none.
  std::vector<std::string> seen;

  FakeMetadata() {
    // A local of the constructor, so the handlers that answer with it capture a copy: they run
    // after the constructor has returned.
    const std::string role = R"({"Code":"Success","Type":"AWS-HMAC","AccessKeyId":"ROLEKEY",)"
                             R"("SecretAccessKey":"rolesecret","Token":"roletoken",)"
                             R"("Expiration":"2030-01-01T00:00:00Z"})";
    server.Put("/latest/api/token", [this](const httplib::Request& req, httplib::Response& res) {
      seen.push_back("PUT token ttl=" +
                     req.get_header_value("X-aws-ec2-metadata-token-ttl-seconds"));
      // The request is logged before this choice, so a refused token request shows in seen too.
      if (tokensRefused) {
        res.status = 403;
      } else {
        res.set_content("TOKEN123", "text/plain");
      }
    });
    server.Get("/latest/meta-data/iam/security-credentials/", [this](const httplib::Request& req,
                                                                     httplib::Response& res) {
      // A missing header reads as an empty string, so a request without a token is logged as "GET
      // roles token=".
      seen.push_back("GET roles token=" + req.get_header_value("X-aws-ec2-metadata-token"));
      // The list ends in a newline that the client must drop: the role's path registered below has
      // none.
      res.set_content("dub-role\n", "text/plain");
    });
    server.Get(
        "/latest/meta-data/iam/security-credentials/dub-role",
        [this, role](const httplib::Request& req, httplib::Response& res) {
          seen.push_back("GET role token=" + req.get_header_value("X-aws-ec2-metadata-token"));
          res.set_content(role, "application/json");
        });
    server.Get("/container", [this, role](const httplib::Request& req, httplib::Response& res) {
      seen.push_back("GET container auth=" + req.get_header_value("Authorization"));
      res.set_content(role, "application/json");
    });
    // The body holds a secret on purpose; the test expects an error text that gives the status
    // alone.
    server.Get("/container-error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(R"({"SecretAccessKey":"leaked"})", "application/json");
    });
    // Binding before the thread starts makes the port known by the time url() is first called.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() is a no-op until the loop runs, so wait for it.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeMetadata() {
    // Must come before join(): the thread ends only when stop() makes the listening call return.
    server.stop();
    thread.join();
  }
  std::string url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

TEST(Credentials, InstanceMetadataWithASessionToken) {
  FakeMetadata fake;
  ScopedEnv env(kit::testing::clearedAwsEnvironment());
  // Removes the switch that would keep the chain from asking the fake service.
  env.set("AWS_EC2_METADATA_DISABLED", std::nullopt);
  // The slash at the end checks that the client does not double it when it adds a path that begins
  // with one.
  env.set("AWS_EC2_METADATA_SERVICE_ENDPOINT", fake.url("/"));
  const auto creds = remoteCredentials();
  ASSERT_TRUE(creds) << creds.error().message;
  EXPECT_EQ(creds->accessKeyId, "ROLEKEY");
  EXPECT_EQ(creds->secretAccessKey, "rolesecret");
  EXPECT_EQ(creds->sessionToken, "roletoken");
  // The token that the PUT handed out has to come back on both requests that follow.
  EXPECT_THAT(fake.seen, ::testing::ElementsAre("PUT token ttl=21600", "GET roles token=TOKEN123",
                                                "GET role token=TOKEN123"));

  // The next call starts over with a token request, so the log is emptied to hold that call alone.
  fake.seen.clear();
  fake.tokensRefused = true;  // falls back to requests without a token
  ASSERT_TRUE(remoteCredentials());
  EXPECT_THAT(fake.seen,
              ::testing::ElementsAre("PUT token ttl=21600", "GET roles token=", "GET role token="));

  fake.seen.clear();
  // Upper case shows that the value is compared without regard to case. The chain then has no
  // source left, which remoteCredentials() reports as an error, and the empty log proves that the
  // service was not asked.
  env.set("AWS_EC2_METADATA_DISABLED", "TRUE");
  const auto none = remoteCredentials();
  ASSERT_FALSE(none);
  EXPECT_THAT(none.error().message, HasSubstr("no AWS credentials found"));
  EXPECT_TRUE(fake.seen.empty());
}

TEST(Credentials, ContainerEndpointWithItsAuthorizationToken) {
  FakeMetadata fake;
  ScratchDir dir;
  ScopedEnv env(kit::testing::clearedAwsEnvironment());
  env.set("AWS_CONTAINER_CREDENTIALS_FULL_URI", fake.url("/container"));
  env.set("AWS_CONTAINER_AUTHORIZATION_TOKEN", "from-variable");
  auto creds = remoteCredentials();
  ASSERT_TRUE(creds) << creds.error().message;
  EXPECT_EQ(creds->accessKeyId, "ROLEKEY");

  // Both token variables are set now and the file wins. Its closing newline must not end up in the
  // header.
  env.set("AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE", dir.write("token", "from-file\n"));
  ASSERT_TRUE(remoteCredentials());
  EXPECT_THAT(fake.seen, ::testing::ElementsAre("GET container auth=from-variable",
                                                "GET container auth=from-file"));

  env.set("AWS_CONTAINER_CREDENTIALS_FULL_URI", fake.url("/container-error"));
  creds = remoteCredentials();
  ASSERT_FALSE(creds);
  EXPECT_EQ(creds.error().message, "container credentials: status 500 Internal Server Error");

  // A full URI may not send the token to just any plain-HTTP host.
  env.set("AWS_CONTAINER_CREDENTIALS_FULL_URI", "http://metadata.example.com/creds");
  creds = remoteCredentials();
  ASSERT_FALSE(creds);
  EXPECT_EQ(creds.error().message,
            "AWS_CONTAINER_CREDENTIALS_FULL_URI \"http://metadata.example.com/creds\" is neither "
            "HTTPS nor a loopback or container metadata address");
}

}  // namespace
}  // namespace s3
