#pragma once
// The edge of the operation network that a grid transformation (NTv2,
// NADCON, OSTN, RD) makes: an optional projection into the grid's plane
// (pre), the grid shift operation, the optional projection back (post, run in
// reverse), and an optional Helmert part that supplies the result's
// ellipsoidal height and takes over for points the grid cannot shift. Both
// endpoints are geocentric (4113); the datum operations for the conversions
// are cloned from the owner on first use. No point after the first allocates.
#include "geo2/transforms/transformation_matrix_operation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class transformation_grid_operation : public transformation_operation
{
public:
    // No pre and post; the Helmert part copied when given.
    explicit transformation_grid_operation(std::unique_ptr<operation> grid,
                                           const transformation_matrix_operation* helmert = nullptr);
    // Pre and post are kept only as a pair.
    transformation_grid_operation(std::unique_ptr<operation> pre, std::unique_ptr<operation> grid,
                                  std::unique_ptr<operation> post,
                                  const transformation_matrix_operation* helmert = nullptr);
    // Clones of the parts; no datum operations.
    transformation_grid_operation(const transformation_grid_operation& other);
    ~transformation_grid_operation() override = default;

    void set_grid_operation(std::unique_ptr<operation> grid);
    // Both kept when both are given; otherwise neither.
    void set_projection_pair(std::unique_ptr<operation> pre, std::unique_ptr<operation> post);
    // A copy of the given part; null removes it. Throws what copying throws.
    void set_helmert(const transformation_matrix_operation* helmert);
    void ensure_datum_operations();

    operation* pre_operation() const { return pre_.get(); }
    operation* grid_operation() const { return grid_.get(); }
    operation* post_operation() const { return post_.get(); }
    const transformation_matrix_operation* helmert() const { return has_helmert_ ? &helmert_ : nullptr; }

    void release() override;
    std::unique_ptr<operation> clone() const override;
    bool set_position(const position_item& position) override;
    void set_owner(operation_owner* new_owner) override;
    operation* find_by_id(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id) override;
    operation* find_by_name(std::int32_t op_kind, std::uint16_t crs_kind, const std::string& crs_name) override;
    operation* match_endpoint_id(std::uint16_t crs_kind, std::int32_t crs_id) override;
    operation* match_endpoint_name(std::uint16_t crs_kind, const std::string& crs_name) override;
    operation* match_link_id(std::int32_t link_id) override;
    operation* match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id) override;
    std::int32_t assign_link_ids(std::int32_t n) override;
    bool step_toward_id(position_item& position, std::int32_t link_id, std::int32_t crs_id,
                        std::uint16_t crs_kind) override;
    bool step_toward_name(position_item& position, std::int32_t link_id, const std::string& crs_name,
                          std::uint16_t crs_kind) override;
    // Throw invalid_transformation without a grid; pass on what the parts throw.
    const position_item& forward(const position_item& position) override;
    bool step_back_toward_id(position_item& position, std::int32_t link_id, std::int32_t crs_id,
                             std::uint16_t crs_kind) override;
    bool step_back_toward_name(position_item& position, std::int32_t link_id, const std::string& crs_name,
                               std::uint16_t crs_kind) override;
    const position_item& inverse(const position_item& position) override;
    bool has_value_at_id(std::int32_t crs_id, std::uint16_t crs_kind) const override;
    bool has_value_at_name(const std::string& crs_name, std::uint16_t crs_kind) const override;
    bool has_endpoint_id(std::int32_t crs_id, std::uint16_t crs_kind) const override;
    bool has_endpoint_name(const std::string& crs_name, std::uint16_t crs_kind) const override;
    void reset_endpoints() override;
    std::int32_t valid_link_ids(std::vector<std::int32_t>& list) const override;
    // Throws undefined_result when no part holds such a value.
    const position_item& valid_endpoint(std::int32_t crs_id, std::uint16_t crs_kind) const override;
    bool runs_forward(std::int32_t source_datum, std::int32_t target_datum) const override;
    bool runs_reversed(std::int32_t source_datum, std::int32_t target_datum) const override;
    void set_endpoint_names(const std::string& first, const std::string& second, bool reversed) override;
    void set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed) override;
    bool convert_to_geographic(position_item& position, const position_item& reference) override;
    bool convert_to_geocentric(position_item& position, const position_item& reference) override;

private:
    // Pre, grid and post in this order (null where missing).
    operation* part(int i) const { return i == 0 ? pre_.get() : i == 1 ? grid_.get() : post_.get(); }
    void pass_owner();
    // own when not null, else the first non-null answer of pre, grid and post.
    template <typename Ask>
    operation* first_answer(operation* own, Ask ask) const;
    // Step 7 of both directions: the Helmert result replaces a point the grid
    // could not shift, else gives it its height.
    void apply_helmert(const position_item& input_endpoint);
    // Both directions after their guards (`in` is the position's point).
    // Passes on what the parts throw.
    const position_item& shift(const position_item& position, const point3& in, bool forward);
    template <typename Match>
    bool stepping_forward(position_item& position, std::int32_t link_id, Match matches);
    template <typename Match>
    bool stepping_back(position_item& position, std::int32_t link_id, Match matches);

    std::unique_ptr<operation> pre_;
    std::unique_ptr<operation> grid_;
    std::unique_ptr<operation> post_;
    bool has_helmert_ = false;
    transformation_matrix_operation helmert_{operation_kind_code::transformation_matrix, {}, {}};
    std::unique_ptr<operation> source_datum_;
    std::unique_ptr<operation> target_datum_;
};

} // namespace Vyk::geo2
