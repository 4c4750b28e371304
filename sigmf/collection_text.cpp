// A collection in SigMF's recommended form: core:streams as {"name", "hash"}
// objects, with the tool's extension declared as in each recording.
#include "sigmf/collection_text.h"

#include <nlohmann/json.hpp>

#include "platform/whole_file.h"
#include "sigmf/meta_text.h"

namespace kalimber::sigmf {

// The first stream whose SHA-512 comes back empty ends the build with an empty result, so no
// collection is written with a stream left out.
std::string CollectionText(const std::vector<Stream>& streams) {
    using Json = nlohmann::ordered_json;
    Json list = Json::array();
    for (const Stream& stream : streams) {
        const std::string hash = Sha512Hex(stream.MetaText);
        if (hash.empty()) {
            return "";
        }
        list.push_back(Json{{"name", stream.Name}, {"hash", hash}});
    }
    Json collection;
    collection["core:version"] = SigmfVersion;
    collection["core:description"] = std::to_string(streams.size()) +
                                     " recordings of one session, in the order their NextFileName links them";
    // This is the same kalimber entry that each .sigmf-meta declares, and WrittenByUs recognises a
    // collection by it.
    collection["core:extensions"] =
        Json::array({Json{{"name", "kalimber"}, {"version", ExtensionVersion}, {"optional", true}}});
    collection["core:streams"] = std::move(list);
    // The output is indented by four spaces and keeps non-ASCII as it is, and invalid UTF-8 in a
    // name is replaced rather than thrown on.
    return Json{{"collection", std::move(collection)}}.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace kalimber::sigmf
