#pragma once
// The step a vertical datum contributes to the operation network: ellipsoidal
// heights (kind 4116) become heights above the datum (kind 4132) by adding the
// corrections of every model, each evaluated at the input position; the
// inverse takes them off. Horizontal coordinates pass through. The model
// operations belong to their model items: this operation only refers to them.
#include "geo2/grids/vertical_model.h"
#include "geo2/operations/operation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class vertical_datum_operation : public operation
{
public:
    static constexpr std::uint16_t source_kind = 0x1014;
    static constexpr std::uint16_t target_kind = 0x1024;

    // No models, empty CRS names. Never fails.
    vertical_datum_operation();
    // Builds each model's operation (in order, null entries skipped) and
    // lists those that exist. Throws what a model's create_operation throws.
    explicit vertical_datum_operation(const std::vector<std::unique_ptr<vertical_model>>& models);
    // Shares the same model operations.
    vertical_datum_operation(const vertical_datum_operation& other);
    vertical_datum_operation& operator=(const vertical_datum_operation&) = delete;

    // Appends a non-null operation and gives it this operation's owner.
    void add_model_operation(operation* model_operation);
    // Removes every occurrence; nothing is deleted.
    void remove_model_operation(const operation* model_operation);
    void clear_model_operations();
    const std::vector<operation*>& model_operations() const { return model_operations_; }

    void release() override { clear_model_operations(); }
    std::unique_ptr<operation> clone() const override;
    void set_owner(operation_owner* new_owner) override;
    // Source n, the models from n + 1 on, the target the number then reached;
    // returns that number + 1.
    std::int32_t assign_link_ids(std::int32_t n) override;
    void reset_endpoints() override;
    // This for the vertical-datum kind and the source endpoint's id or name.
    operation* find_by_id(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id) override;
    operation* match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id) override;
    operation* find_by_name(std::int32_t op_kind, std::uint16_t crs_kind, const std::string& crs_name) override;
    // The source takes no gravity-related height (0x20), the target only such.
    bool accepts_source(const position_item& position) const override;
    bool accepts_target(const position_item& position) const override;
    // A failing model (no value, a status bit, an exception: 0x200) stops the
    // sum: z stays the input height and the result carries the model's flags.
    // A model of another CRS or kind with no owner fails that way. A rejected
    // input goes through the input policy, whose mode 3 throws geo_error.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;

private:
    // The model's result at the input, in work_b.
    const position_item& model_value(const position_item& input, operation& model);
    // The input corrected by every model, in work_a.
    const position_item& apply_models(const position_item& input, bool forward_direction);

    std::vector<operation*> model_operations_;
};

} // namespace Vyk::geo2
