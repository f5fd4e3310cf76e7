#pragma once
// The height datum of a coordinate reference system: names the vertical CRS
// (geodetic_item) and its datum (datum_identity), records the geodetic datum
// its ellipsoidal heights are tied to (crs_identity) and owns the ordered
// height models that turn those heights into heights on this datum. Once its
// operation is built, models added or removed later are added to or withdrawn
// from that operation. Nothing here reports an error: refused models give
// null, lookups that find nothing null or 0; only std::bad_alloc passes.
#include "geo2/grids/vertical_model.h"
#include "geo2/items/item_mixins.h"
#include "geo2/items/named_items.h"
#include "geo2/operations/datum_item.h"
#include "geo2/operations/operation_builder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

// Three further identities; the third names the height transformation between
// the tied geodetic datum and this datum.
class datums_item
{
public:
    virtual ~datums_item() = default;
    std::array<authorized_index_item, 3> related_identities;
};

class vertical_datum : public operation_builder, public geodetic_item, public datum_item, public datums_item
{
public:
    using model_list = std::vector<std::unique_ptr<vertical_model>>;

    // Empty names, no models, the metre.
    vertical_datum();
    // The CRS and datum names the given one.
    explicit vertical_datum(const std::string& name);
    // Clones of the other's models, no built operation.
    vertical_datum(const vertical_datum& other);
    // Takes a clone of the other's operation, then its identities and models.
    vertical_datum& operator=(const vertical_datum& other);
    ~vertical_datum() override;

    // A new vertical_datum_operation over this datum's models.
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return operation_kind_code::vertical_datum; }
    // The status here and on every model.
    void set_status(status_type_t status) override;
    // The metre.
    void reset_unit() override;
    // "World", then validate_area.
    void reset_area() override;

    void set_crs_name(const std::string& name) { crs_identity.set_name(name); }
    std::string crs_name() const { return crs_identity.name(); }
    void set_crs_id(std::int32_t id) { crs_identity.set_index(id); }
    std::int32_t crs_id() const { return crs_identity.index(); }

    // A clone of the model appended; null when the model is undefined, or is
    // not a fixed offset and an equal model is stored.
    vertical_model* add_model(const vertical_model& model);
    vertical_model* add_geoid_model(const grid_model_item& item, const std::string& name, std::int32_t index,
                                    std::int32_t default_kind);
    vertical_model* add_fixed_offset(double offset_m, const std::string& name, std::int32_t index);
    vertical_model* add_fixed_offset(double value, const unit_of_measure& unit, const std::string& name,
                                     std::int32_t index);
    // The first stored model equal to the given one, or null.
    vertical_model* find_model(const vertical_model& model) const;
    // The first model of that model datum with that TIN file, or without a TIN
    // file and with that identifier; null if none.
    vertical_model* find_model(std::int32_t vyk_id, const std::string& file_name, const std::string& name,
                               std::int32_t index) const;
    vertical_model* find_fixed_offset(double offset_m, const std::string& name, std::int32_t index) const;
    vertical_model* find_fixed_offset(double value, const unit_of_measure& unit, const std::string& name,
                                      std::int32_t index) const;
    // Every fixed offset removed, then the new one added.
    vertical_model* set_fixed_offset(double offset_m, const std::string& name, std::int32_t index);
    vertical_model* set_fixed_offset(double value, const unit_of_measure& unit, const std::string& name,
                                     std::int32_t index);
    // The old offset removed when found, then the new one added.
    vertical_model* replace_fixed_offset(double new_offset_m, double old_offset_m, const std::string& name,
                                         std::int32_t index);
    vertical_model* replace_fixed_offset(double new_value, double old_value, const unit_of_measure& unit,
                                         const std::string& name, std::int32_t index);
    // Every entry holding the model.
    void remove_model(const vertical_model* model);
    void remove_models_of_kind(std::int32_t model_kind);
    // The position of the model that followed.
    model_list::iterator erase_model(model_list::iterator position);
    // The n-th fixed offset in metres, their sum for -1, 0 when none.
    double fixed_offset(std::int32_t n) const;
    double fixed_offset_in_unit(std::int32_t n, const unit_of_measure& unit) const;
    bool has_geoid_model() const;
    // The own models deleted, then each of the list added.
    void assign_models(const model_list& list);
    const model_list& model_items() const { return models_; }

    // CRS identity and model datum names equal to the old name take the new.
    void rename_datum(const std::string& old_name, const std::string& new_name);
    // Fills the empty CRS, datum and transformation names from the models.
    void complete_names();
    // Identities to their defaults and every model deleted.
    void clear();

    authorized_index_item crs_identity;

private:
    void withdraw(const vertical_model& model);

    model_list models_;
};

} // namespace Vyk::geo2
