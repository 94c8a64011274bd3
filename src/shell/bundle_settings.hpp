/*
 * Plain aggregates nest per platform under BundleSettings, and every field has a default, so a
 * value-initialised record already describes an inactive packaging setup. Choices between
 * alternatives are std::variant types; their field-less alternative structs carry defaulted
 * equality, which the variant's own == needs from every alternative. Sections the program only
 * carries through stay as JSON.
 */
#pragma once
// The packaging record: what the packager needs to build installers and
// packages for each operating system. At run time the shell consults only
// the WebView2 installation mode.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "shell/json.hpp"

namespace shell {

// Source path to target path, as the packager copies files.
using PathMap = std::unordered_map<std::string, std::string>;

// The package formats a target list may name; BundleTargets holds either every format, a list of
// them, or one format alone.
enum class PackageType { Deb, Rpm, AppImage, Msi, Nsis, App, Dmg };
// A tag with no fields that stands for every package type; BundleSettings starts its targets with
// it.
struct AllTargets {
  bool operator==(const AllTargets&) const = default;
};
using BundleTargets = std::variant<AllTargets, std::vector<PackageType>, PackageType>;

// Whether the packager makes updater artifacts; BundleSettings starts with No.
enum class UpdaterArtifacts { No, Yes, Legacy };

// How the Windows installer provides the WebView2 runtime.
struct SkipWebview2Install {
  bool operator==(const SkipWebview2Install&) const = default;
};
// The silent flag starts true in each of the three installer modes that carry one.
struct DownloadBootstrapper {
  bool silent = true;
  bool operator==(const DownloadBootstrapper&) const = default;
};
struct EmbedBootstrapper {
  bool silent = true;
  bool operator==(const EmbedBootstrapper&) const = default;
};
struct OfflineInstaller {
  bool silent = true;
  bool operator==(const OfflineInstaller&) const = default;
};
// A WebView2 runtime shipped beside the executable, in this folder.
struct FixedRuntime {
  // Starts as the empty path; nothing in this record checks that it names a folder.
  std::filesystem::path path{};
  bool operator==(const FixedRuntime&) const = default;
};
using Webview2InstallMode =
    std::variant<SkipWebview2Install, DownloadBootstrapper, EmbedBootstrapper, OfflineInstaller, FixedRuntime>;

// Records the running program never looks inside are carried as JSON.
using OpaqueSettings = JsonValue;

struct WindowsBundleSettings {
  // With no setting given, the installer downloads the bootstrapper and, since
  // DownloadBootstrapper's flag starts true, runs it silently.
  Webview2InstallMode webview2_install_mode = DownloadBootstrapper{};
  bool timestamp_protocol = false;
  bool allow_downgrades = true;
  std::optional<std::string> digest_algorithm{};
  std::optional<std::string> certificate_thumbprint{};
  std::optional<std::string> timestamp_url{};
  // The installer-specific sections are held as raw JSON, absent unless a configuration gives
  // them.
  std::optional<OpaqueSettings> msi{};
  std::optional<OpaqueSettings> nsis{};
  std::optional<std::string> sign_command{};
};

struct MaintainerScripts {
  std::optional<std::filesystem::path> pre_install{};
  std::optional<std::filesystem::path> post_install{};
  std::optional<std::filesystem::path> pre_remove{};
  std::optional<std::filesystem::path> post_remove{};
};

struct AppImageSettings {
  bool bundle_media_framework = false;
  PathMap files{};
};

struct DebianSettings {
  // Each list is optional, so a list left out can be told from one given as empty.
  std::optional<std::vector<std::string>> depends{};
  std::optional<std::vector<std::string>> recommends{};
  std::optional<std::vector<std::string>> provides{};
  std::optional<std::vector<std::string>> conflicts{};
  std::optional<std::vector<std::string>> replaces{};
  PathMap files{};
  std::optional<std::filesystem::path> desktop_template{};
  std::optional<std::string> section{};
  std::optional<std::string> priority{};
  std::optional<std::filesystem::path> changelog{};
  MaintainerScripts scripts{};
};

struct RpmSettings {
  std::optional<std::vector<std::string>> depends{};
  std::optional<std::vector<std::string>> recommends{};
  std::optional<std::vector<std::string>> provides{};
  std::optional<std::vector<std::string>> conflicts{};
  std::optional<std::vector<std::string>> obsoletes{};
  // Release "1" and epoch 0 apply when a configuration sets neither.
  std::string release = "1";
  std::uint32_t epoch = 0;
  PathMap files{};
  std::optional<std::filesystem::path> desktop_template{};
  MaintainerScripts scripts{};
  std::optional<OpaqueSettings> compression{};
};

struct LinuxBundleSettings {
  AppImageSettings appimage{};
  DebianSettings deb{};
  RpmSettings rpm{};
};

struct UnsignedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct UnsignedPosition {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct DiskImageSettings {
  // The default disk-image layout is a 660 by 400 window, with the application at (180, 170) and
  // the applications folder at (480, 170): the same height, 300 apart.
  UnsignedSize window_size{.width = 660, .height = 400};
  UnsignedPosition app_position{.x = 180, .y = 170};
  UnsignedPosition applications_folder_position{.x = 480, .y = 170};
  // Absent leaves the window's position unset, unlike the two item positions, which always have a
  // value.
  std::optional<UnsignedPosition> window_position{};
  std::optional<std::filesystem::path> background{};
};

struct MacOsBundleSettings {
  std::optional<std::vector<std::string>> frameworks{};
  PathMap files{};
  std::optional<std::string> bundle_version{};
  std::optional<std::string> bundle_name{};
  // Optional, yet it starts as "10.13", so it is present unless a configuration clears it; the iOS
  // counterpart is a plain string that always has a value.
  std::optional<std::string> minimum_system_version = "10.13";
  std::optional<std::string> exception_domain{};
  std::optional<std::string> signing_identity{};
  bool hardened_runtime = true;
  std::optional<std::string> provider_short_name{};
  std::optional<std::filesystem::path> entitlements{};
  std::optional<std::filesystem::path> info_plist{};
  DiskImageSettings dmg{};
};

struct IosBundleSettings {
  std::optional<std::filesystem::path> template_path{};
  std::optional<std::vector<std::string>> frameworks{};
  std::optional<std::string> development_team{};
  std::optional<std::string> bundle_version{};
  std::string minimum_system_version = "14.0";
  std::optional<std::filesystem::path> info_plist{};
};

struct AndroidBundleSettings {
  // SDK 24 is the floor unless set; version_code stays absent unless given.
  std::uint32_t min_sdk_version = 24;
  std::optional<std::uint32_t> version_code{};
  bool auto_increment_version_code = false;
};

struct BundleSettings {
  // Packaging starts switched off, with every package type as its targets and no updater
  // artifacts.
  bool active = false;
  BundleTargets targets = AllTargets{};
  UpdaterArtifacts create_updater_artifacts = UpdaterArtifacts::No;
  std::optional<std::string> publisher{};
  std::optional<std::string> homepage{};
  std::vector<std::string> icon{};
  std::optional<OpaqueSettings> resources{};
  std::optional<std::string> copyright{};
  std::optional<std::string> license{};
  std::optional<std::filesystem::path> license_file{};
  std::optional<std::string> category{};
  std::optional<OpaqueSettings> file_associations{};
  std::optional<std::string> short_description{};
  std::optional<std::string> long_description{};
  bool use_local_tools_dir = false;
  std::optional<std::vector<std::string>> external_bin{};
  WindowsBundleSettings windows_bundle{};
  LinuxBundleSettings linux_bundle{};
  MacOsBundleSettings macos_bundle{};
  IosBundleSettings ios_bundle{};
  AndroidBundleSettings android_bundle{};
};

}  // namespace shell
