/*
 * Runs a point through a grid shift and the steps around it, in either direction, and answers the
 * network's searches for the projections and the grid as one edge. forward and inverse check the
 * point and then share shift, which carries it in work_b through a projection, the grid, the other
 * projection, the Helmert part and the endpoint conversion. The stepping functions walk
 * projections and grid part by part, stop where the wanted CRS is met and rely on the numbers
 * given by assign_link_ids. Results live in source and target, so a later run can overwrite what
 * an earlier reference shows.
 */
#include "geo2/transforms/transformation_grid_operation.h"

#include "geo2/transforms/datum_clones.h"

#include <utility>

namespace Vyk::geo2 {

transformation_grid_operation::transformation_grid_operation(std::unique_ptr<operation> grid,
                                                             const transformation_matrix_operation* helmert)
    : transformation_operation(operation_kind_code::transformation_grid, coordinate_kind::geocentric_metres, {}, {}),
      grid_(std::move(grid))
{
    // The grid is already stored here, which matters because set_helmert ends in pass_owner and
    // that call reaches the grid too.
    set_helmert(helmert);
}

transformation_grid_operation::transformation_grid_operation(std::unique_ptr<operation> pre,
                                                             std::unique_ptr<operation> grid,
                                                             std::unique_ptr<operation> post,
                                                             const transformation_matrix_operation* helmert)
    : transformation_grid_operation(std::move(grid), helmert)
{
    set_projection_pair(std::move(pre), std::move(post));
}

// source_datum_ and target_datum_ stay null in the copy; the first conversion gets them through
// ensure_datum_operations, so they follow the copy's own owner.
transformation_grid_operation::transformation_grid_operation(const transformation_grid_operation& other)
    : transformation_operation(other), grid_(other.grid_ ? other.grid_->clone() : nullptr)
{
    if (other.pre_ && other.post_) {
        pre_ = other.pre_->clone();
        post_ = other.post_->clone();
    }
    set_helmert(other.helmert());
}

void transformation_grid_operation::pass_owner()
{
    for (int i = 0; i < 3; ++i)
        if (operation* p = part(i))
            p->set_owner(owner);
    // helmert_ is a plain member that exists even when no Helmert part is held, so has_helmert_
    // takes the place of the null test used for the other parts.
    if (has_helmert_)
        helmert_.set_owner(owner);
}

void transformation_grid_operation::set_grid_operation(std::unique_ptr<operation> grid)
{
    grid_ = std::move(grid);
}

// A lone projection would leave the point without a way into or out of the grid's plane, so a
// missing half drops both held ones. The half that was given is destroyed with its parameter.
void transformation_grid_operation::set_projection_pair(std::unique_ptr<operation> pre, std::unique_ptr<operation> post)
{
    if (pre && post) {
        pre_ = std::move(pre);
        post_ = std::move(post);
        pass_owner();
    } else {
        pre_.reset();
        post_.reset();
    }
}

void transformation_grid_operation::set_helmert(const transformation_matrix_operation* helmert)
{
    if (helmert) {
        // Copying into a local first keeps the held part intact if the copy throws, and lets the
        // argument be this object's own helmert(). After the swap the local carries the old part
        // away.
        transformation_matrix_operation copy(*helmert);
        helmert_.swap(copy);
        has_helmert_ = true;
    } else {
        helmert_.release();
        has_helmert_ = false;
    }
    pass_owner();
}

void transformation_grid_operation::ensure_datum_operations()
{
    datum_clones::ensure(*this, source_datum_, target_datum_);
}

// Leaves the operation without parts: forward and inverse throw until set_grid_operation supplies
// a grid again. The owner pointer is not touched here.
void transformation_grid_operation::release()
{
    grid_.reset();
    pre_.reset();
    post_.reset();
    helmert_.release();
    has_helmert_ = false;
    source_datum_.reset();
    target_datum_.reset();
}

std::unique_ptr<operation> transformation_grid_operation::clone() const
{
    return std::make_unique<transformation_grid_operation>(*this);
}

// Offers the position to the operation itself and then to pre, grid and post, without stopping at
// the first success. Each answer replaces the one before, so the last part present decides; the
// own answer counts only when there are no parts.
bool transformation_grid_operation::set_position(const position_item& position)
{
    bool answer = operation::set_position(position);
    for (int i = 0; i < 3; ++i)
        if (operation* p = part(i))
            answer = p->set_position(position);
    return answer;
}

void transformation_grid_operation::set_owner(operation_owner* new_owner)
{
    owner = new_owner;
    pass_owner();
}

// The caller has already computed own, so the operation's own search comes first. The parts are
// asked one at a time, and a hit in pre keeps grid and post from being searched. The Helmert part
// is not searched.
template <typename Ask>
operation* transformation_grid_operation::first_answer(operation* own, Ask ask) const
{
    if (own)
        return own;
    for (int i = 0; i < 3; ++i)
        if (operation* p = part(i))
            if (operation* found = ask(*p))
                return found;
    return nullptr;
}

// This search and the ones after it share one shape: the base class examines the operation itself,
// and the lambda puts the same question to a part. The operation:: qualifier is needed, since an
// unqualified call would enter this override again without end.
operation* transformation_grid_operation::find_by_id(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id)
{
    return first_answer(operation::find_by_id(op_kind, crs_kind, crs_id),
                        [&](operation& p) { return p.find_by_id(op_kind, crs_kind, crs_id); });
}

operation* transformation_grid_operation::find_by_name(std::int32_t op_kind, std::uint16_t crs_kind,
                                                       const std::string& crs_name)
{
    return first_answer(operation::find_by_name(op_kind, crs_kind, crs_name),
                        [&](operation& p) { return p.find_by_name(op_kind, crs_kind, crs_name); });
}

operation* transformation_grid_operation::match_endpoint_id(std::uint16_t crs_kind, std::int32_t crs_id)
{
    return first_answer(operation::match_endpoint_id(crs_kind, crs_id),
                        [&](operation& p) { return p.match_endpoint_id(crs_kind, crs_id); });
}

operation* transformation_grid_operation::match_endpoint_name(std::uint16_t crs_kind, const std::string& crs_name)
{
    return first_answer(operation::match_endpoint_name(crs_kind, crs_name),
                        [&](operation& p) { return p.match_endpoint_name(crs_kind, crs_name); });
}

operation* transformation_grid_operation::match_link_id(std::int32_t link_id)
{
    return first_answer(operation::match_link_id(link_id), [&](operation& p) { return p.match_link_id(link_id); });
}

operation* transformation_grid_operation::match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id)
{
    return first_answer(operation::match_kind_and_crs(op_kind, crs_id),
                        [&](operation& p) { return p.match_kind_and_crs(op_kind, crs_id); });
}

// Numbers the chain so that ids rise from the own source over the parts to the own target, an
// order the stepping functions depend on. With n = 10 and only a grid, which is given 11 and
// returns 13, source_link is 10, target_link is 13 and the result is 14, the next free id.
std::int32_t transformation_grid_operation::assign_link_ids(std::int32_t n)
{
    source_link = n;
    std::int32_t next = n + 1;
    for (int i = 0; i < 3; ++i)
        if (operation* p = part(i))
            next = p->assign_link_ids(next);
    if (has_helmert_)
        next = helmert_.assign_link_ids(next);
    target_link = next;
    return next + 1;
}

// Looks at the own endpoints, then at pre, grid and post. valid_endpoint searches in the same
// order, so after a true answer here it finds a value as long as nothing changes in between.
bool transformation_grid_operation::has_value_at_id(std::int32_t crs_id, std::uint16_t crs_kind) const
{
    if (operation::has_value_at_id(crs_id, crs_kind))
        return true;
    for (int i = 0; i < 3; ++i)
        if (const operation* p = part(i); p && p->has_value_at_id(crs_id, crs_kind))
            return true;
    return false;
}

bool transformation_grid_operation::has_value_at_name(const std::string& crs_name, std::uint16_t crs_kind) const
{
    if (operation::has_value_at_name(crs_name, crs_kind))
        return true;
    for (int i = 0; i < 3; ++i)
        if (const operation* p = part(i); p && p->has_value_at_name(crs_name, crs_kind))
            return true;
    return false;
}

bool transformation_grid_operation::has_endpoint_id(std::int32_t crs_id, std::uint16_t crs_kind) const
{
    if (operation::has_endpoint_id(crs_id, crs_kind))
        return true;
    for (int i = 0; i < 3; ++i)
        if (const operation* p = part(i); p && p->has_endpoint_id(crs_id, crs_kind))
            return true;
    return false;
}

bool transformation_grid_operation::has_endpoint_name(const std::string& crs_name, std::uint16_t crs_kind) const
{
    if (operation::has_endpoint_name(crs_name, crs_kind))
        return true;
    for (int i = 0; i < 3; ++i)
        if (const operation* p = part(i); p && p->has_endpoint_name(crs_name, crs_kind))
            return true;
    return false;
}

void transformation_grid_operation::reset_endpoints()
{
    operation::reset_endpoints();
    for (int i = 0; i < 3; ++i)
        if (operation* p = part(i))
            p->reset_endpoints();
    if (has_helmert_)
        helmert_.reset_endpoints();
    // Either pointer may still be null at this point, as the datum operations are made only when a
    // conversion first asks for them.
    datum_clones::reset_endpoints(source_datum_.get(), target_datum_.get());
}

// The same list is handed to the base class and to each part in turn, and the result is the sum of
// their counts.
std::int32_t transformation_grid_operation::valid_link_ids(std::vector<std::int32_t>& list) const
{
    std::int32_t count = operation::valid_link_ids(list);
    for (int i = 0; i < 3; ++i)
        if (const operation* p = part(i))
            count += p->valid_link_ids(list);
    return count;
}

// Each candidate is asked has_value_at_id before its endpoint is fetched, because a miss is
// reported by throwing: an unguarded call on pre could end the search before grid and post were
// tried. The reference belongs to the operation that held the value.
const position_item& transformation_grid_operation::valid_endpoint(std::int32_t crs_id, std::uint16_t crs_kind) const
{
    if (operation::has_value_at_id(crs_id, crs_kind))
        return operation::valid_endpoint(crs_id, crs_kind);
    for (int i = 0; i < 3; ++i)
        if (const operation* p = part(i); p && p->has_value_at_id(crs_id, crs_kind))
            return p->valid_endpoint(crs_id, crs_kind);
    throw undefined_result();
}

// The grid alone decides the direction. Without one the operation counts as running forward, and
// runs_reversed gives the matching false.
bool transformation_grid_operation::runs_forward(std::int32_t source_datum, std::int32_t target_datum) const
{
    return grid_ ? grid_->runs_forward(source_datum, target_datum) : true;
}

bool transformation_grid_operation::runs_reversed(std::int32_t source_datum, std::int32_t target_datum) const
{
    return grid_ ? grid_->runs_reversed(source_datum, target_datum) : false;
}

// The flag is resolved once: for "A", "B" and reversed true, the source name is "B" and the target
// name "A". The base class and the grid then get false, as passing the flag on would swap the
// names a second time. pre belongs to the source side and post to the target side, so each takes a
// single name.
void transformation_grid_operation::set_endpoint_names(const std::string& first, const std::string& second,
                                                       bool reversed)
{
    const std::string& source_name = reversed ? second : first;
    const std::string& target_name = reversed ? first : second;
    operation::set_endpoint_names(source_name, target_name, false);
    if (pre_)
        pre_->set_crs_name(source_name);
    if (grid_)
        grid_->set_endpoint_names(source_name, target_name, false);
    if (post_)
        post_->set_crs_name(target_name);
    if (has_helmert_)
        helmert_.set_endpoint_names(first, second, false);
    datum_clones::set_crs_names(source_datum_.get(), target_datum_.get(), source_name, target_name);
}

// Keeps in step with set_endpoint_names: ids 1 and 2 with reversed true make 2 the source id and 1
// the target id.
void transformation_grid_operation::set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed)
{
    const std::int32_t source_id = reversed ? second : first;
    const std::int32_t target_id = reversed ? first : second;
    operation::set_endpoint_ids(source_id, target_id, false);
    if (pre_)
        pre_->set_crs_id(source_id);
    if (grid_)
        grid_->set_endpoint_ids(source_id, target_id, false);
    if (post_)
        post_->set_crs_id(target_id);
    if (has_helmert_)
        helmert_.set_endpoint_ids(first, second, false);
    datum_clones::set_crs_ids(source_datum_.get(), target_datum_.get(), source_id, target_id);
}

// The datum operations are tried first, and the base class converts only if they report failure.
// The short circuit keeps an already converted position from being converted twice.
bool transformation_grid_operation::convert_to_geographic(position_item& position, const position_item& reference)
{
    ensure_datum_operations();
    return datum_clones::to_geographic(position, reference, source_datum_.get(), target_datum_.get()) ||
           operation::convert_to_geographic(position, reference);
}

bool transformation_grid_operation::convert_to_geocentric(position_item& position, const position_item& reference)
{
    ensure_datum_operations();
    return datum_clones::to_geocentric(position, reference, source_datum_.get(), target_datum_.get()) ||
           operation::convert_to_geocentric(position, reference);
}

// Starts from the input endpoint because work_b already holds the grid's result; work_a takes the
// Helmert result. On entry work_b must still carry the flags left by the grid, since they choose
// between replacing the point and correcting its height.
void transformation_grid_operation::apply_helmert(const position_item& input_endpoint)
{
    work_a.copy_coordinates(helmert_.step(input_endpoint));
    if (work_b.value_flags & 0x0F00) {
        // The grid could not shift the point: the Helmert result stands alone.
        work_b.copy_coordinates(work_a);
        // shift copies these flags to the endpoint, so without the clearing a replaced point would
        // still be marked as failed. For example, 0x0203 becomes 0x0003.
        work_b.value_flags = static_cast<std::uint16_t>(work_b.value_flags & ~0x0F00);
        return;
    }
    // Only z is taken over; x and y remain those of the grid. If the Helmert result cannot be made
    // geographic, the grid's height stands.
    if (convert_to_geographic(work_a, work_b)) {
        work_b.z = work_a.z;
        set_position(work_b);
    }
}

const position_item& transformation_grid_operation::forward(const position_item& position)
{
    if (!grid_)
        throw invalid_transformation(this, position.point());
    if (!accepts_source(position))
        return reject_forward(position);
    // Copied by value because position may refer to an endpoint of this operation or to work_b,
    // which shift overwrites.
    const point3 in = position.point();
    // A false answer means the held target is returned without running the chain again.
    if (!needs_forward(in))
        return target;
    return shift(position, in, true);
}

// Mirrors forward with the endpoints exchanged: the point is checked against target and the answer
// is held in source.
const position_item& transformation_grid_operation::inverse(const position_item& position)
{
    if (!grid_)
        throw invalid_transformation(this, position.point());
    if (!accepts_target(position))
        return reject_inverse(position);
    const point3 in = position.point();
    if (!needs_inverse(in))
        return source;
    return shift(position, in, false);
}

const position_item& transformation_grid_operation::shift(const position_item& position, const point3& in,
                                                          bool forward)
{
    // The inverse runs the same road backwards: post into the grid's form,
    // the grid's inverse, pre out of it.
    position_item& from = forward ? source : target;
    position_item& to = forward ? target : source;
    // Either projection runs forward to enter the grid's plane and inverse to leave it, so
    // exchanging the two pointers is enough to turn the road round.
    operation* into_grid = forward ? pre_.get() : post_.get();
    operation* out_of_grid = forward ? post_.get() : pre_.get();
    if (&position != &work_b)
        work_b.copy_coordinates(position);
    // Must come before apply_helmert, which reads its input from this endpoint.
    from.set_point(in);
    if (into_grid) {
        convertible(work_b, into_grid->source);
        work_b.copy_coordinates(into_grid->forward(work_b));
    }
    work_b.copy_coordinates(forward ? grid_->forward(work_b) : grid_->inverse(work_b));
    if (out_of_grid)
        work_b.copy_coordinates(out_of_grid->inverse(work_b));
    // Taken before apply_helmert, which clears the tested bits. Asked afterwards it would be
    // false, and the Helmert result would also go through the conversion below.
    const bool replaced = has_helmert_ && (work_b.value_flags & 0x0F00);
    if (has_helmert_)
        apply_helmert(from);
    if (!replaced) {
        // The conversion marks its result as a value; a point the grid could
        // not shift must stay marked.
        const std::uint16_t failed = work_b.value_flags & 0x0F00;
        convert_to_geocentric(work_b, to);
        work_b.value_flags |= failed;
    }
    to.set_point(work_b.point());
    // The flags travel with the point, so a point that failed in the grid and had no Helmert part
    // to replace it reaches the caller still marked.
    to.value_flags = work_b.value_flags;
    return to;
}

// Carries a position from link_id towards target and tests for the wanted CRS on the way. A part
// whose entry id is below link_id lies behind the position and is skipped. With source 0, pre 1
// and 2, grid 3 and 4, post 5 and 6, target 7 and link_id 3, pre is skipped while grid and post
// run. An early match leaves target unwritten.
template <typename Match>
bool transformation_grid_operation::stepping_forward(position_item& position, std::int32_t link_id, Match matches)
{
    if (target_link < link_id)
        return matches(position);
    if (pre_ && pre_->source_link >= link_id) {
        convert_to_geographic(position, pre_->source);
        position.copy_coordinates(pre_->forward(position));
        if (matches(position))
            return true;
    }
    if (grid_ && grid_->source_link >= link_id) {
        position.copy_coordinates(grid_->forward(position));
        if (matches(position))
            return true;
    }
    // post runs in reverse here and is entered at its target end, so target_link is the id to
    // compare.
    if (post_ && post_->target_link >= link_id) {
        position.copy_coordinates(post_->inverse(position));
        convert_to_geocentric(position, post_->source);
    }
    prepare_kind(position, target);
    target.set_point(position.point());
    return matches(position);
}

// The same walk towards source with the comparisons turned round: a part runs when link_id is at
// or above its entry id. With the numbers of the forward example and link_id 4, post (source_link
// 5) is skipped, then grid (target_link 4) and pre (target_link 2) run.
template <typename Match>
bool transformation_grid_operation::stepping_back(position_item& position, std::int32_t link_id, Match matches)
{
    if (link_id < source_link)
        return matches(position);
    if (post_ && link_id >= post_->source_link) {
        convert_to_geographic(position, post_->source);
        position.copy_coordinates(post_->forward(position));
        if (matches(position))
            return true;
    }
    if (grid_ && link_id >= grid_->target_link) {
        position.copy_coordinates(grid_->inverse(position));
        if (matches(position))
            return true;
    }
    if (pre_ && link_id >= pre_->target_link) {
        position.copy_coordinates(pre_->inverse(position));
        convert_to_geocentric(position, pre_->source);
    }
    prepare_kind(position, source);
    source.set_point(position.point());
    return matches(position);
}

// This function and the three after it differ only in the direction of the walk and in matching by
// id or by name.
bool transformation_grid_operation::step_toward_id(position_item& position, std::int32_t link_id, std::int32_t crs_id,
                                                   std::uint16_t crs_kind)
{
    return stepping_forward(position, link_id, [&](const position_item& p) { return p.matches_id(crs_id, crs_kind); });
}

bool transformation_grid_operation::step_toward_name(position_item& position, std::int32_t link_id,
                                                     const std::string& crs_name, std::uint16_t crs_kind)
{
    return stepping_forward(position, link_id,
                            [&](const position_item& p) { return p.matches_name(crs_name, crs_kind); });
}

bool transformation_grid_operation::step_back_toward_id(position_item& position, std::int32_t link_id,
                                                        std::int32_t crs_id, std::uint16_t crs_kind)
{
    return stepping_back(position, link_id, [&](const position_item& p) { return p.matches_id(crs_id, crs_kind); });
}

bool transformation_grid_operation::step_back_toward_name(position_item& position, std::int32_t link_id,
                                                          const std::string& crs_name, std::uint16_t crs_kind)
{
    return stepping_back(position, link_id, [&](const position_item& p) { return p.matches_name(crs_name, crs_kind); });
}

} // namespace Vyk::geo2
