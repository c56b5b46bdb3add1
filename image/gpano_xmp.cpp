// The packet is written with the GPano fields as attributes of one
// rdf:Description, the form exiftool and exiv2 write and every reader takes.
// The reader looks for each field by name, in either form, so it takes what
// other tools wrote without a full XML parser: no field value holds markup.
#include "image/gpano_xmp.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Six significant digits: 123.456789 is written as 123.457, and 0.5 as 0.5 with no trailing zeros.
std::string Degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// What follows "GPano:<field>" in xmp as an attribute value ("..." or '...')
// or as an element's text (>...<); none when the field is not there.
std::optional<std::string_view> FieldText(std::string_view xmp, std::string_view field) {
    const std::string name = "GPano:" + std::string(field);
    // Each occurrence is tried in turn; one followed by neither = nor > (a closing </GPano:X> tag,
    // or a longer name sharing the prefix) is passed over, and the search resumes one byte past
    // it.
    for (size_t at = xmp.find(name); at != std::string_view::npos; at = xmp.find(name, at + 1)) {
        size_t i = at + name.size();
        // Skip blanks, then "=" and a quote, or ">".
        while (i < xmp.size() &&
               (xmp[i] == ' ' || xmp[i] == '\t' || xmp[i] == '\n' || xmp[i] == '\r')) {
            ++i;
        }
        if (i >= xmp.size()) {
            // The name reaches the end of the text, so no later occurrence can exist either.
            break;
        }
        if (xmp[i] == '=') {
            ++i;
            while (i < xmp.size() && (xmp[i] == ' ' || xmp[i] == '\t')) {
                ++i;
            }
            if (i >= xmp.size() || (xmp[i] != '"' && xmp[i] != '\'')) {
                // An = with no quote after it is no attribute value, so the next occurrence is
                // tried.
                continue;
            }
            const char quote = xmp[i];
            const size_t end = xmp.find(quote, i + 1);
            if (end == std::string_view::npos) {
                // An unclosed quote ends the search with none.
                break;
            }
            return xmp.substr(i + 1, end - i - 1);
        }
        // The element form needs < right before the name, so only an opening tag counts; its text
        // runs to the next <, so <GPano:FullPanoWidthPixels>8000</...> gives 8000, while a tag
        // with attributes after the name is passed over.
        if (xmp[i] == '>' && at > 0 && xmp[at - 1] == '<') {
            const size_t end = xmp.find('<', i + 1);
            if (end == std::string_view::npos) {
                break;
            }
            return xmp.substr(i + 1, end - i - 1);
        }
    }
    return std::nullopt;
}

// Strips spaces, tabs, newlines and carriage returns from both ends; all-blank text becomes empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A size field: 0 when missing, kUnreadable unless the whole text (blanks
// aside) is digits that fit 64 bits.
int64_t IntegerField(std::string_view xmp, std::string_view field) {
    const std::optional<std::string_view> text = FieldText(xmp, field);
    if (!text) {
        return 0;
    }
    const std::string_view digits = Trimmed(*text);
    int64_t value = 0;
    const char* const last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value);
    // from_chars reads no leading + and stops at a point, so "12.5", "1 2" and "" are kUnreadable;
    // "-3" is read but refused as negative, and 20 digits overflow into an error.
    return error == std::errc() && end == last && value >= 0 ? value : kUnreadable;
}

std::optional<double> DegreesField(std::string_view xmp, std::string_view field) {
    const std::optional<std::string_view> text = FieldText(xmp, field);
    if (!text) {
        return std::nullopt;
    }
    const std::string digits(Trimmed(*text));
    char* end = nullptr;
    // strtod takes the longest leading number, so "12.5deg" gives 12.5, while text with no number
    // at its start gives none.
    const double value = std::strtod(digits.c_str(), &end);
    return end != digits.c_str() ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

bool TGPano::IsEquirectangular() const {
    std::string lower;
    // Only ASCII letters are lowered, so "Equirectangular" matches; other bytes pass unchanged.
    for (const char c : projection) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return lower == "equirectangular";
}

bool TGPano::IsCropped() const {
    // A size fault rules cropping out, and so do zero cropped sizes; otherwise a crop narrower or
    // shorter than the full panorama counts.
    return GPanoSizeFault(*this).empty() && cropped_width > 0 && cropped_height > 0 &&
           (cropped_width < full_width || cropped_height < full_height);
}

std::string GPanoSizeFault(const TGPano& gpano) {
    const struct {
        const char* name;
        int64_t value;
    } fields[] = {{"FullPanoWidthPixels", gpano.full_width},
                  {"FullPanoHeightPixels", gpano.full_height},
                  {"CroppedAreaImageWidthPixels", gpano.cropped_width},
                  {"CroppedAreaImageHeightPixels", gpano.cropped_height},
                  {"CroppedAreaLeftPixels", gpano.cropped_left},
                  {"CroppedAreaTopPixels", gpano.cropped_top}};
    for (const auto& field : fields) {
        // Any negative field, kUnreadable included, is named before the sizes are compared; the
        // first in list order wins, and past this loop every value is at least 0.
        if (field.value < 0) {
            return std::string("GPano:") + field.name + " is not a whole number of pixels";
        }
    }
    const auto size = [](int64_t width, int64_t height) {
        return std::to_string(width) + " x " + std::to_string(height);
    };
    const std::string full = "its full panorama of " + size(gpano.full_width, gpano.full_height);
    if (gpano.cropped_width > gpano.full_width || gpano.cropped_height > gpano.full_height) {
        return "its cropped area of " + size(gpano.cropped_width, gpano.cropped_height) +
               " is larger than " + full;
    }
    // The left edge is checked only against a known full width, and the left edge plus the cropped
    // width is never checked, since the crop may run past the right edge in longitude: with a full
    // width of 8000, a left edge of 8000 is a fault, but 7999 is not.
    if (gpano.full_width > 0 && gpano.cropped_left >= gpano.full_width) {
        return "its cropped area's left edge " + std::to_string(gpano.cropped_left) +
               " lies beyond " + full;
    }
    // The height is at most the full height, so the difference cannot wrap.
    if (gpano.cropped_top > gpano.full_height - gpano.cropped_height) {
        // With a full height of 4000 and a cropped height of 2000, a top of 2000 fits and a top of
        // 2001 reaches below.
        return "its cropped area of " + std::to_string(gpano.cropped_height) + " rows from row " +
               std::to_string(gpano.cropped_top) + " reaches below " + full;
    }
    return "";
}

TGPano WholePanorama(int width, int height) {
    // The int sizes widen to 64 bits; the projection keeps its equirectangular default, and no
    // pose is set.
    TGPano gpano;
    gpano.full_width = gpano.cropped_width = width;
    gpano.full_height = gpano.cropped_height = height;
    return gpano;
}

std::string GPanoXmpPacket(const TGPano& gpano) {
    // Each GPano field is an attribute on its own line of the one rdf:Description, which the
    // closing /> below leaves with no content.
    std::string packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\"\n"
        "    xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\"\n"
        "   GPano:ProjectionType=\"" +
        gpano.projection +
        "\"\n"
        "   GPano:UsePanoramaViewer=\"True\"\n"
        "   GPano:FullPanoWidthPixels=\"" +
        std::to_string(gpano.full_width) +
        "\"\n"
        "   GPano:FullPanoHeightPixels=\"" +
        std::to_string(gpano.full_height) +
        "\"\n"
        "   GPano:CroppedAreaImageWidthPixels=\"" +
        std::to_string(gpano.cropped_width) +
        "\"\n"
        "   GPano:CroppedAreaImageHeightPixels=\"" +
        std::to_string(gpano.cropped_height) +
        "\"\n"
        "   GPano:CroppedAreaLeftPixels=\"" +
        std::to_string(gpano.cropped_left) +
        "\"\n"
        "   GPano:CroppedAreaTopPixels=\"" +
        std::to_string(gpano.cropped_top) + "\"";
    // A pose angle is written only when set; an absent one reads back as none.
    if (gpano.heading) {
        packet += "\n   GPano:PoseHeadingDegrees=\"" + Degrees(*gpano.heading) + "\"";
    }
    if (gpano.pitch) {
        packet += "\n   GPano:PosePitchDegrees=\"" + Degrees(*gpano.pitch) + "\"";
    }
    if (gpano.roll) {
        packet += "\n   GPano:PoseRollDegrees=\"" + Degrees(*gpano.roll) + "\"";
    }
    packet +=
        "/>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end=\"w\"?>";
    return packet;
}

std::optional<TGPano> ReadGPanoXmp(std::string_view xmp) {
    const std::optional<std::string_view> projection = FieldText(xmp, "ProjectionType");
    // The projection field is the marker: without it, any other GPano fields are ignored.
    if (!projection) {
        return std::nullopt;
    }
    TGPano gpano;
    gpano.projection = std::string(Trimmed(*projection));
    gpano.full_width = IntegerField(xmp, "FullPanoWidthPixels");
    gpano.full_height = IntegerField(xmp, "FullPanoHeightPixels");
    gpano.cropped_width = IntegerField(xmp, "CroppedAreaImageWidthPixels");
    gpano.cropped_height = IntegerField(xmp, "CroppedAreaImageHeightPixels");
    gpano.cropped_left = IntegerField(xmp, "CroppedAreaLeftPixels");
    gpano.cropped_top = IntegerField(xmp, "CroppedAreaTopPixels");
    // Only a missing (zero) size is taken from the other; an unreadable one
    // stays so, for GPanoSizeFault to name.
    if (gpano.cropped_width == 0) {
        gpano.cropped_width = gpano.full_width;
    }
    if (gpano.cropped_height == 0) {
        gpano.cropped_height = gpano.full_height;
    }
    // Cropped sizes are filled first, so when both are missing they stay 0, and an unreadable full
    // size copied into a missing cropped one leaves both unreadable for GPanoSizeFault.
    if (gpano.full_width == 0) {
        gpano.full_width = gpano.cropped_width;
    }
    if (gpano.full_height == 0) {
        gpano.full_height = gpano.cropped_height;
    }
    // Angles are taken as written, with no range check.
    gpano.heading = DegreesField(xmp, "PoseHeadingDegrees");
    gpano.pitch = DegreesField(xmp, "PosePitchDegrees");
    gpano.roll = DegreesField(xmp, "PoseRollDegrees");
    return gpano;
}
