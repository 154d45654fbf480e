/*
 * Asks GitHub for a repository's latest release and boils the answer down to one UpdateState.
 * start() sets the request going, and poll() has to be called until the run is finished; it then
 * passes the result to judge_release_answer, which sorts out curl and HTTP failures before
 * parse_latest_release reads the JSON. State, release and error text stay in the UpdateCheck, from
 * which the status text and the page address are made. The package itself is not fetched here,
 * only its address, size and digest are noted.
 */
#include "update/release_check.h"

#include <SDL3/SDL.h>

#include <utility>

#include "data/json.h"
#include "update/verify.h"

namespace ferrolin {

namespace {

std::string string_member(const Json& object, const char* key) {
    const Json* value = object.find(key);
    return value && value->is_string() ? value->text : std::string();
}

// Whole bytes from a number not below 0; -1 for anything a 64-bit count
// cannot hold (2^63 and more, infinities, NaN), which would be undefined to
// convert.
int64_t size_member(const Json& object) {
    const Json* value = object.find("size");
    if (!value || !value->is_number()) return -1;
    double n = value->number;
    // Written as a negated range because NaN fails both comparisons and so is turned away too. The
    // bound is 2^63, which a double holds exactly, while the largest int64_t would round up to it.
    // 1048576.5 gives 1048576; -3 and 1e19 give -1.
    if (!(n >= 0 && n < 9223372036854775808.0)) return -1;
    return static_cast<int64_t>(n);
}

std::string& repository_in_place() {
    // Built on the first call, so an UpdateCheck constructed during static initialisation, whose
    // slug defaults to this value, finds it ready.
    static std::string slug = WQX_RELEASE_REPO;
    return slug;
}

}  // namespace

std::string release_repository() { return repository_in_place(); }

std::string replace_release_repository(std::string slug) {
    // The swap leaves the previous slug in the parameter, so a caller can restore it with a second
    // call. Checks that already exist keep the slug they copied.
    std::swap(slug, repository_in_place());
    return slug;
}

void UpdateCheck::reset(const std::string& repository, const std::string& version) {
    request.cancel();
    slug = repository;
    current_version = version;
    // Leaving UpdateChecking makes poll() return before it looks at the request, so an answer
    // about the old repository is not judged against the new slug and version.
    state = UpdateNotChecked;
    release = Release();
    error.clear();
    checked_at = 0;
}

void UpdateCheck::start() {
    if (slug.empty()) return;
    request.start_get(release_api_url(slug),
                      {"Accept: application/vnd.github+json", "X-GitHub-Api-Version: 2022-11-28"});
    state = UpdateChecking;
}

UpdateState UpdateCheck::poll() {
    // Judging moves the state off UpdateChecking, so a run is judged once and later polls just
    // repeat the verdict.
    if (state != UpdateChecking || request.poll() != 2) return state;
    state = judge_release_answer(request.result, slug, current_version, release, error);
    SDL_Time now = 0;
    checked_at = SDL_GetCurrentTime(&now) ? now : 0;
    return state;
}

UpdateState judge_release_answer(const CurlResult& result, const std::string& slug, const std::string& current_version,
                                 Release& release, std::string& error) {
    // Cleared before anything can fail: after a failed check no earlier release is left to be
    // shown or linked to.
    release = Release();
    error.clear();
    if (result.kind == 1) {
        error = result.message;
        return UpdateCurlMissing;
    }
    if (result.kind != 0) {
        int32_t status = result.http_status;
        if (status == 403 || status == 429)
            error = "GitHub refused the request (HTTP " + std::to_string(status) +
                    "; it allows 60 an hour from one address without an account): try again later";
        else if (status == 404)
            error = slug + " has no published release (HTTP 404)";
        else
            error = result.message;
        return UpdateFailed;
    }
    if (!parse_latest_release(result.body, "wqx", false, release, error)) return UpdateFailed;
    Version current;
    // The release is parsed before this launcher's own version, so a development build can still
    // name the latest one.
    if (!parse_version(current_version, current)) return UpdateDevelopment;
    // With 0.4.9 installed, 0.5.0 is newer; an equal or older release counts as up to date.
    return release.version.compare(current) > 0 ? UpdateNewer : UpdateUpToDate;
}

bool parse_latest_release(const std::string& answer, const std::string& prefix, bool windows, Release& release,
                          std::string& error) {
    std::string parse_error;
    Json root = json_parse(answer, &parse_error);
    if (!root.is_object()) {
        error = "the answer is not a JSON object";
        if (!parse_error.empty()) error += " (" + parse_error + ")";
        return false;
    }
    const Json* tag = root.find("tag_name");
    if (!tag || !tag->is_string()) {
        error = "the answer has no tag_name";
        return false;
    }
    // Filled on the side and moved into release at the end, so a bad tag leaves the caller's
    // release as it was.
    Release read;
    if (!parse_version(tag->text, read.version)) {
        error = "the latest release's tag, \"" + tag->text + "\", is not vX.Y.Z";
        return false;
    }
    read.tag = tag->text;
    read.name = string_member(root, "name");
    read.html_url = string_member(root, "html_url");
    // Built from the parsed version and matched whole. A release without this package still
    // parses, with asset_found false and size -1.
    const std::string wanted = release_package_name(prefix, version_text(read.version), windows);
    const Json* assets = root.find("assets");
    if (assets && assets->is_array()) {
        for (const Json& asset : assets->items) {
            const Json* name = asset.find("name");
            if (!name || !name->is_string() || name->text != wanted) continue;
            read.asset_found = true;
            read.asset_name = wanted;
            read.download_url = string_member(asset, "browser_download_url");
            read.size = size_member(asset);
            read.digest = sha256_digest_digits(string_member(asset, "digest"));
            break;
        }
    }
    release = std::move(read);
    return true;
}

std::string update_check_status_text(const UpdateCheck& check) {
    const std::string latest = version_text(check.release.version);
    switch (check.state) {
    case UpdateNotChecked: return "not checked yet";
    case UpdateChecking: return "checking...";
    case UpdateUpToDate: return "up to date (the latest release is " + latest + ")";
    case UpdateNewer: return latest + " is available (you have " + check.current_version + ")";
    case UpdateDevelopment:
        return "this is a development build (" + check.current_version + "); the latest release is " + latest;
    case UpdateCurlMissing: return "curl was not found, and the check needs it: the release page has the latest";
    case UpdateFailed: return "the check failed: " + check.error;
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new state is not handled.
    return "?";
}

std::string release_api_url(const std::string& slug) {
    return std::string("https://") + kReleaseApiHost + "/repos/" + slug + "/releases/latest";
}

std::string release_page_url_for(const std::string& slug) {
    return std::string("https://") + kReleaseWebHost + "/" + slug + "/releases/latest";
}

std::string release_page_url(const UpdateCheck& check) {
    const std::string& page = check.release.html_url;
    if (page.size() >= 8 && page.compare(0, 8, "https://") == 0) return page;
    return release_page_url_for(check.slug);
}

}  // namespace ferrolin
