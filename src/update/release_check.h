// Asking the release service for the latest release and judging the answer.
#pragma once

#include <cstdint>
#include <string>

#include "update/curl_request.h"
#include "update/version.h"

namespace ferrolin {

// The release service's API and web hosts, fixed when the launcher is built.
inline constexpr const char kReleaseApiHost[] = WQX_RELEASE_API_HOST;
inline constexpr const char kReleaseWebHost[] = WQX_RELEASE_WEB_HOST;

// The release repository (owner/name; empty: no update side) that new
// checks and start options take: the one the launcher was built with, unless
// another was put in place (tests do, whatever the build). Returns the one
// replaced.
std::string release_repository();
std::string replace_release_repository(std::string slug);

enum UpdateState : int32_t {
    UpdateNotChecked = 0,
    UpdateChecking,
    UpdateUpToDate,     // the latest release is not newer than this launcher
    UpdateNewer,        // a newer release exists
    UpdateDevelopment,  // this launcher's own version is not X.Y.Z
    UpdateCurlMissing,
    UpdateFailed,
};

// The latest release as the answer describes it.
struct Release {
    std::string tag;  // "tag_name", e.g. "v0.5.0"
    Version version;  // the tag parsed
    std::string name;
    std::string html_url;
    bool asset_found = false;  // the release has the package this launcher wants
    std::string asset_name;
    std::string download_url;
    int64_t size = -1;   // bytes; -1 when the answer gives none
    std::string digest;  // 64 lower-case hex digits of SHA-256, or empty
};

class UpdateCheck {
public:
    std::string slug = release_repository();  // owner/name; empty: no update side
    std::string current_version = WQX_VERSION;
    UpdateState state = UpdateNotChecked;
    CurlRequest request;
    Release release;    // from the last judged check
    std::string error;  // why the last check failed, or curl's message when curl is missing
    int64_t checked_at = 0;  // SDL time of the last judgement; 0 for none

    // Cancels a running check without waiting for it; its result is never judged.
    void reset(const std::string& repository, const std::string& version);
    // Nothing without a slug. release, error and checked_at stay until the
    // new check is judged.
    void start();
    UpdateState poll();
};

// Fills release and error from a finished run.
UpdateState judge_release_answer(const CurlResult& result, const std::string& slug, const std::string& current_version,
                                 Release& release, std::string& error);
// Reads a latest-release answer; on success release is replaced whole and
// error untouched.
bool parse_latest_release(const std::string& answer, const std::string& prefix, bool windows, Release& release,
                          std::string& error);
std::string update_check_status_text(const UpdateCheck& check);

std::string release_api_url(const std::string& slug);
// The page that always shows the latest release.
std::string release_page_url_for(const std::string& slug);
// The release's own page when it is an https address, else the slug's
// latest-release page: nothing else is handed to the desktop.
std::string release_page_url(const UpdateCheck& check);

}  // namespace ferrolin
