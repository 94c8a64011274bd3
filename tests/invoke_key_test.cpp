/*
 * Checks the Z85 encoder against reference vectors read from the test data, and its refusal of
 * input whose length is not a multiple of four. It then checks that drawn invoke keys have the
 * expected length and alphabet, do not repeat over 1000 draws, and pass through script_literal
 * with nothing escaped.
 */
#include "startup/invoke_key.hpp"
#include "startup/ipc_init_script.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <vector>

namespace {

// Turns each pair of hex digits into one byte, so "0aff" gives 0x0a, 0xff. A trailing odd digit is
// dropped, and a non-hex pair makes std::stoi throw.
std::vector<std::byte> bytes_from_hex(const std::string& hex) {
  std::vector<std::byte> bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes.push_back(static_cast<std::byte>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

TEST(Z85, EncodesEveryReferenceVector) {
  std::ifstream in(ZELVO_TESTDATA "/z85.json");
  const auto vectors = nlohmann::json::parse(in)["vectors"];
  ASSERT_FALSE(vectors.empty());
  for (const auto& vector : vectors) {
    const auto encoded = zelvo::encode_z85(bytes_from_hex(vector["hex"].get<std::string>()));
    ASSERT_TRUE(encoded.has_value()) << vector["name"];
    EXPECT_EQ(*encoded, vector["z85"].get<std::string>()) << vector["name"];
  }
}

TEST(Z85, RefusesALengthThatIsNotAMultipleOfFour) {
  for (std::size_t length : {1, 3, 5, 17}) {
    const std::vector<std::byte> bytes(length);
    const auto encoded = zelvo::encode_z85(bytes);
    ASSERT_FALSE(encoded.has_value()) << length;
    // The error must name the length, for example "5 bytes".
    EXPECT_NE(encoded.error().find(std::to_string(length) + " bytes"), std::string::npos) << encoded.error();
  }
}

TEST(InvokeKey, EveryDrawIsADistinctKeyOfTwentyZ85Characters) {
  std::set<std::string> keys;
  for (int draw = 0; draw < 1000; ++draw) {
    const auto key = zelvo::draw_invoke_key();
    ASSERT_EQ(key.size(), zelvo::invoke_key_length) << key;
    ASSERT_EQ(key.find_first_not_of(zelvo::z85_alphabet), std::string::npos) << key;
    keys.insert(key);
  }
  // The set only reaches 1000 entries if no key was drawn twice.
  EXPECT_EQ(keys.size(), 1000u);
}

TEST(InvokeKey, ItsScriptLiteralNeedsNoEscape) {
  for (int draw = 0; draw < 100; ++draw) {
    const auto key = zelvo::draw_invoke_key();
    EXPECT_EQ(zelvo::script_literal(key), "JSON.parse('\"" + key + "\"')");
  }
  // Every character a key can hold, at once.
  const std::string alphabet(zelvo::z85_alphabet);
  EXPECT_EQ(zelvo::script_literal(alphabet), "JSON.parse('\"" + alphabet + "\"')");
}

}  // namespace
