#pragma once
// Shift transforms that know the rectangle where they are valid, hold finer
// child shifts inside it, and (for grids) load their node values from a grid
// file on demand: the whole grid once, or a window of nodes around the point
// when the grid is larger than the memory budget. Containment always tests
// the bounds of the file header, never the loaded window. A copy of a grid
// shift owns its loader and shares the whole grid with the original: whichever
// of them needs it first reads it once, under a lock they share, for all of
// them (it is never written again, so copies on other threads read it side
// by side). A window already read is copied, and each copy then moves its
// own window. A grid read by windows keeps its recent windows while they fit
// in the memory budget, and answers a point from any of them that covers it;
// every window answers a point with the same bits as the whole grid.
#include "geo2/grids/grid.h"
#include "geo2/grids/grid_2d_loader.h"
#include "geo2/grids/grid_loader.h"
#include "geo2/operations/transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Vyk::geo2 {

class bounded_shift : public transform
{
public:
    bounded_shift() = default;
    explicit bounded_shift(std::string name) : name_(std::move(name)) {}
    // Copies kinds, bounds, name and clones of the children. Throws std::bad_alloc.
    bounded_shift(const bounded_shift& other);
    bounded_shift& operator=(const bounded_shift&) = delete;
    ~bounded_shift() override = default;

    std::uint16_t source_kind() const override { return source_kind_; }
    std::uint16_t target_kind() const override { return target_kind_; }
    const std::type_info& type() const override { return typeid(bounded_shift); }
    std::uint32_t tag() const override { return make_tag("bdst"); }

    // Kinds, bounds and name; then copies of the other's children not yet in the tree.
    virtual void assign(const bounded_shift& other);
    virtual grid_loader* loader() const { return nullptr; }
    // Makes the shift ready to interpolate at the point (may move x by one turn
    // and snap it onto the grid edge); false when the point is not usable.
    // Throws what the loaders' reads throw.
    virtual bool prepare(point3& position);
    // Closed and open tests of the header bounds; x moved by one turn first for
    // angular kinds; NaN fails both. Never fail.
    virtual bool contains(const point3& position) const;
    virtual bool contains_strictly(const point3& position) const;
    // The closed test with the bounds widened by a fraction of the node spacing.
    bool contains_near(const point3& position, double fraction) const;
    // The nearest point of the bounds (x moved by one turn first, as in contains).
    point3 clamped(const point3& position) const;
    // Each pair ordered; the steps are not used here.
    virtual void set_bounds(double x_min, double x_max, double x_step, double y_min, double y_max, double y_step);

    // A clone as a bounded shift; null when the clone is not one. Throws std::bad_alloc.
    std::unique_ptr<bounded_shift> clone_shift() const;
    // This shift or the first depth-first match (exact name); null when none.
    bounded_shift* find(const std::string& name);
    // The deepest shift whose chain strictly contains the point; null when this one does not contain it.
    bounded_shift* find_deepest(const point3& position);
    // Appends a clone unless the name is already in the tree. Throws std::bad_alloc.
    void add_child(const bounded_shift& shift);
    void add_children(const std::vector<std::unique_ptr<bounded_shift>>& shifts);

    const std::string& name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    void set_kinds(std::uint16_t source, std::uint16_t target)
    {
        source_kind_ = source;
        target_kind_ = target;
    }
    const std::vector<std::unique_ptr<bounded_shift>>& children() const { return children_; }
    double x_min() const { return x_min_; }
    double y_min() const { return y_min_; }
    double x_max() const { return x_max_; }
    double y_max() const { return y_max_; }

    // For angular kinds, whether the nodes go round the whole circle of
    // longitude: past the last node column the first follows, one turn on.
    bool wraps() const;
    // x_max, or for a grid that wraps the first column one turn on.
    double x_reach() const;

protected:
    // x moved by one turn against [low, high] for angular kinds.
    double turned_x(double x, double low, double high) const;
    // A point within 1e-5 of the sum of the two node spacings outside an edge
    // is on it and takes the edge's values, as in PROJ (2e-6 degrees for a
    // grid of 0.1 degrees); this also absorbs the different roads by which
    // the edge and the point reach radians (seconds, degrees).
    static constexpr double edge_tolerance = 1e-5;
    static double edge_margin(double x_step, double y_step)
    {
        return edge_tolerance * (std::fabs(x_step) + std::fabs(y_step));
    }

    std::uint16_t source_kind_ = 0;
    std::uint16_t target_kind_ = 0;
    double x_min_ = 0.0;
    double y_min_ = 0.0;
    double x_max_ = 0.0;
    double y_max_ = 0.0;
    // The node spacings of the header (0 for shifts without nodes).
    double x_spacing_ = 0.0;
    double y_spacing_ = 0.0;
    bool wraps_ = false;
    std::string name_;
    std::vector<std::unique_ptr<bounded_shift>> children_;
};

// The lattice geometry and the shared interpolator of a grid shift.
template <typename I, typename V>
class grid_shift : public bounded_shift
{
public:
    using interpolator = I;
    grid_shift() = default;
    explicit grid_shift(std::string name) : bounded_shift(std::move(name)) {}
    grid_shift(const grid_shift& other) : bounded_shift(other) { copy_grid_fields(other); }

    // Throws undefined_result when the point cannot be interpolated.
    point3 apply(const point3& in) override
    {
        if (!(wraps() && in.x > x_max_ && x_step > 0.0))
            return offset.apply(in);
        // Between the last node column and the first one a turn on; each
        // column's value is read where a window can hold it.
        const auto column_value = [&](double x) {
            point3 p{x, in.y, in.z};
            if (!prepare(p))
                throw undefined_result("geo2::error: result not defined", {in.x, in.y, 0.0});
            return offset.grid().interpolate(p.x, p.y);
        };
        const double t = std::min((in.x - x_max_) / x_step, 1.0);
        const V east = column_value(x_max_);
        const V west = column_value(x_min_);
        using traits = grid_value_traits<V>;
        const V value = traits::add(east, traits::mul(traits::sub(west, east), t));
        if constexpr (std::is_same_v<V, offset_height<double>>)
            return {in.x, in.y, in.z - value.value};
        else
            return {in.x - value.x, in.y - value.y, in.z};
    }
    std::uint32_t tag() const override { return make_tag("gdcr"); }

    // As bounded_shift, then an emptied grid when windowed, else the grid over
    // the bounds with the current counts. Throws std::bad_alloc.
    void set_bounds(double x_min, double x_max, double x_step, double y_min, double y_max,
                    double y_step) override
    {
        bounded_shift::set_bounds(x_min, x_max, x_step, y_min, y_max, y_step);
        auto& g = offset.grid();
        if (is_windowed()) {
            g.clear();
            forget_windows();
            return;
        }
        g.set_origin(x_min_, y_min_);
        g.set_spacing(x_step, y_step);
        g.set_size(column_count, row_count);
    }
    // The bounded part through assign; steps, counts and null value; the other's interpolator shared.
    virtual void assign_grid(const grid_shift& other)
    {
        assign(other);
        copy_grid_fields(other);
    }
    // Node (i, j) takes values[j * columns + i], the null value beyond count.
    // Throws geo_error "geo2::grid has invalid index" when the counts and the grid disagree.
    virtual void fill(const V* values, std::size_t count)
    {
        auto& g = offset.grid();
        for (std::uint32_t j = 0; j < row_count; ++j)
            for (std::uint32_t i = 0; i < column_count; ++i) {
                const std::size_t n = std::size_t{j} * column_count + i;
                g.set(i, j, n < count ? values[n] : null_value);
            }
    }
    virtual void fill(const std::vector<V>& values) { fill(values.data(), values.size()); }
    virtual bool accepts(const std::vector<V>& values) const = 0;
    virtual bool load_cell(std::uint32_t column, std::uint32_t row) = 0;
    virtual void load_all() = 0;
    virtual void load_window_at(std::uint32_t column, std::uint32_t row) = 0;
    virtual void load_window_around(const point3& position) = 0;
    virtual bool is_windowed() const = 0;

    // Bounds (for the whole grid only; a window keeps the header bounds), grid
    // geometry and counts from two loader axes. An axis with max below min or
    // a step not above 0 gives 0 nodes. Throws std::bad_alloc.
    void set_geometry(const grid_axis& x, const grid_axis& y, bool window)
    {
        if (!window)
            bounded_shift::set_bounds(x.min, x.max, x.step, y.min, y.max, y.step);
        x_step = x.step;
        y_step = y.step;
        column_count = axis_nodes(x);
        row_count = axis_nodes(y);
        auto& g = offset.grid();
        g.set_origin(x.min, y.min);
        g.set_spacing(x.step, y.step);
        g.set_size(column_count, row_count);
    }
    static std::uint32_t axis_nodes(const grid_axis& axis)
    {
        if (!(axis.step > 2.220446049250313e-16) || !(axis.max >= axis.min))
            return 0;
        const double n = (axis.max - axis.min) / axis.step + 1.5;
        return n < 4294967295.0 ? static_cast<std::uint32_t>(n) : 0;
    }

    interpolator& grid_values() const { return offset.grid(); }
    // The windows kept and the bytes of their nodes. Never fail.
    std::size_t kept_window_count() const { return kept_.size(); }
    std::size_t kept_window_bytes() const
    {
        std::size_t bytes = 0;
        for (const auto& k : kept_)
            bytes += k->values->cell_count() * sizeof(V);
        return bytes;
    }

    double x_step = 0.0;
    double y_step = 0.0;
    std::uint32_t column_count = 0;
    std::uint32_t row_count = 0;
    V null_value{};
    offset_grid<I> offset;

protected:
    // The prepare of both concrete shifts over the header axes.
    bool prepare_on(point3& p, const grid_axis& xa, const grid_axis& ya)
    {
        // A grid round the whole circle has no east or west edge to snap to.
        const double x_end = wraps() ? x_reach() : xa.max;
        if (source_kind_ & coordinate_kind::angle_unit_mask)
            p.x = turned_x(p.x, xa.min, x_end);
        if (xa.boundary_tolerance > 0.0 && ya.boundary_tolerance > 0.0) {
            if (!wraps())
                p.x = snapped(p.x, xa);
            p.y = snapped(p.y, ya);
        }
        const double margin = edge_margin(xa.step, ya.step);
        if (!wraps())
            p.x = onto_edge(p.x, xa.min, xa.max, margin);
        p.y = onto_edge(p.y, ya.min, ya.max, margin);
        if (!(xa.min <= p.x && p.x <= x_end && ya.min <= p.y && p.y <= ya.max))
            return false;
        // Past the last column apply reads the two columns it lies between;
        // the last is loaded here.
        const point3 at{std::min(p.x, xa.max), p.y, p.z};
        if (is_windowed()) {
            if (!window_covers(offset.grid(), at, xa, ya) && !take_kept_window(at, xa, ya))
                read_window([&] { load_window_around(at); });
        } else {
            load_all();
        }
        return true;
    }
    static double onto_edge(double v, double low, double high, double reach)
    {
        if (v < low && low - v <= reach)
            return low;
        if (v > high && v - high <= reach)
            return high;
        return v;
    }
    static double snapped(double v, const grid_axis& a)
    {
        const double reach = a.step * a.boundary_tolerance;
        if (v < a.min && a.min - v <= reach)
            return a.min;
        if (v > a.max && v - a.max <= reach)
            return a.max;
        return v;
    }
    // An interpolator of this shift's own in place of the shared one: a copy
    // of the other's values and settings when keep_values, else only its
    // method, fallback and check. Throws std::bad_alloc.
    void own_interpolator(const grid_shift& other, bool keep_values)
    {
        const interpolator& theirs = other.offset.grid();
        whole_ = std::make_shared<whole_read_state>();
        if (keep_values) {
            offset.share(std::make_shared<interpolator>(theirs));
            return;
        }
        auto mine = std::make_shared<interpolator>();
        mine->method = theirs.method;
        mine->fallback = theirs.fallback;
        mine->set_check(theirs.check());
        offset.share(std::move(mine));
    }
    // Whether a loaded window can interpolate at the point: inside its nodes,
    // two nodes clear of a window edge that is not the grid's edge.
    static bool window_covers(const interpolator& g, const point3& p, const grid_axis& xa, const grid_axis& ya)
    {
        if (g.columns() == 0 || g.rows() == 0 || !(g.dx() > 0.0) || !(g.dy() > 0.0))
            return false;
        const double x0 = g.x0();
        const double x1 = g.x0() + (g.columns() - 1) * g.dx();
        const double y0 = g.y0();
        const double y1 = g.y0() + (g.rows() - 1) * g.dy();
        const double mx0 = x0 > xa.min + g.dx() / 2 ? 2 * g.dx() : 0.0;
        const double mx1 = x1 < xa.max - g.dx() / 2 ? 2 * g.dx() : 0.0;
        const double my0 = y0 > ya.min + g.dy() / 2 ? 2 * g.dy() : 0.0;
        const double my1 = y1 < ya.max - g.dy() / 2 ? 2 * g.dy() : 0.0;
        return x0 + mx0 <= p.x && p.x <= x1 - mx1 && y0 + my0 <= p.y && p.y <= y1 - my1;
    }
    // The header: bounds, kinds and the value check. Shared by both concrete setups.
    void setup_from(const grid_axis& xa, const grid_axis& ya, std::uint16_t kind)
    {
        set_bounds(xa.min, xa.max, xa.step, ya.min, ya.max, ya.step);
        source_kind_ = target_kind_ = kind;
    }

    // The whole grid once for this shift and every copy sharing its
    // interpolator: read (the loader's whole read and the fill, true on
    // success) runs under the shared lock unless one of them has read it;
    // then this shift only takes the geometry of the axes x and y and adopt
    // marks its loader read. Throws what read throws.
    template <class Read, class Adopt>
    void read_whole_once(const grid_axis& x, const grid_axis& y, Read&& read, Adopt&& adopt)
    {
        const std::lock_guard<std::mutex> lock(whole_->mutex);
        if (!whole_->read) {
            whole_->read = read();
            return;
        }
        bounded_shift::set_bounds(x.min, x.max, x.step, y.min, y.max, y.step);
        x_step = x.step;
        y_step = y.step;
        column_count = axis_nodes(x);
        row_count = axis_nodes(y);
        adopt();
    }

    // The loaders whose window state follows the window in use; the second may be null.
    virtual std::array<grid_loader*, 2> window_loaders() const = 0;

    // Reads a window (load) into an interpolator of its own, which becomes
    // the one in use and the most recent kept; the least recently used go
    // while the kept ones take more than the budget (the newest always
    // stays). Throws what load throws, and std::bad_alloc.
    template <class Load>
    void read_window(Load&& load)
    {
        const interpolator& current = offset.grid();
        auto fresh = std::make_shared<interpolator>();
        fresh->method = current.method;
        fresh->fallback = current.fallback;
        fresh->set_check(current.check());
        // A failed read leaves no nodes, so nothing is answered from it.
        fresh->clear();
        offset.share(fresh);
        load();
        const auto loaders = window_loaders();
        if (fresh->columns() == 0 || loaders[0] == nullptr || !loaders[0]->loaded)
            return;
        const grid_loader& first = *loaders[0];
        fresh->set_lattice(first.x_axis.min, first.y_axis.min, first.window_origin.column, first.window_origin.row);
        auto kept = std::make_shared<kept_window>();
        kept->values = std::move(fresh);
        kept->first = first.place();
        if (loaders[1] != nullptr)
            kept->second = loaders[1]->place();
        keep(std::move(kept), first.memory_budget);
    }

    // Makes a kept window that covers the point the one in use; false when none does. Never fails.
    bool take_kept_window(const point3& at, const grid_axis& xa, const grid_axis& ya)
    {
        if (kept_.empty() || !(xa.step > 0.0) || !(ya.step > 0.0))
            return false;
        const double c = std::floor((at.x - xa.min) / xa.step);
        const double r = std::floor((at.y - ya.min) / ya.step);
        if (!(c >= 0.0 && r >= 0.0 && c < 4294967295.0 && r < 4294967295.0))
            return false;
        const auto found = buckets_.find(bucket_key(static_cast<std::uint32_t>(c) / bucket_edge_,
                                                    static_cast<std::uint32_t>(r) / bucket_edge_));
        if (found == buckets_.end())
            return false;
        for (const auto& k : found->second)
            if (k->values != offset.shared() && window_covers(*k->values, at, xa, ya)) {
                use(*k);
                return true;
            }
        return false;
    }

    // Drops every kept window (the one in use stays in use). Never fails.
    void forget_windows()
    {
        kept_.clear();
        buckets_.clear();
        bucket_edge_ = 0;
    }

private:
    struct whole_read_state
    {
        std::mutex mutex;
        bool read = false;
    };
    struct kept_window
    {
        std::shared_ptr<interpolator> values;
        window_place first;
        window_place second;
        std::uint64_t used = 0;
    };
    static std::uint64_t bucket_key(std::uint32_t column, std::uint32_t row)
    {
        return std::uint64_t{column} << 32 | row;
    }
    // Calls f with the key of every block of bucket_edge_ cells that lies
    // wholly in the part of the window that answers points (window_covers):
    // two nodes in from each window edge that is not the grid's edge.
    template <class F>
    void for_each_bucket(const kept_window& k, F&& f) const
    {
        const auto loaders = window_loaders();
        const std::uint64_t columns = loaders[0] != nullptr ? loaders[0]->columns : 0;
        const std::uint64_t rows = loaders[0] != nullptr ? loaders[0]->rows : 0;
        const auto span = [](std::uint64_t origin, std::uint64_t size, std::uint64_t count, std::uint64_t edge,
                             std::uint64_t& first, std::uint64_t& last) {
            // Cells (by their first node) whose every point the window answers.
            const std::uint64_t low = origin == 0 ? 0 : origin + 2;
            const std::uint64_t end = origin + size >= count ? origin + size : origin + size - 3;
            first = (low + edge - 1) / edge;
            last = end / edge; // blocks [first, last) end at or before end
            return first < last;
        };
        std::uint64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        if (!span(k.first.origin.column, k.first.size.column, columns, bucket_edge_, c0, c1) ||
            !span(k.first.origin.row, k.first.size.row, rows, bucket_edge_, r0, r1))
            return;
        for (std::uint64_t c = c0; c < c1; ++c)
            for (std::uint64_t r = r0; r < r1; ++r)
                f(bucket_key(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)));
    }
    void use(kept_window& k)
    {
        k.used = ++clock_;
        offset.share(k.values);
        const auto loaders = window_loaders();
        if (loaders[0] != nullptr)
            loaders[0]->take_place(k.first);
        if (loaders[1] != nullptr)
            loaders[1]->take_place(k.second);
    }
    void keep(std::shared_ptr<kept_window> kept, std::size_t budget)
    {
        // Blocks of a quarter of the window's edge: a window read around a
        // point answers every point of the point's block.
        const std::uint32_t edge = std::max<std::uint32_t>(1, std::min(kept->first.size.column, kept->first.size.row) / 4);
        if (kept->first.size.column == 0 || kept->first.size.row == 0)
            return;
        if (edge != bucket_edge_) {
            forget_windows();
            bucket_edge_ = edge;
        }
        kept->used = ++clock_;
        const std::size_t bytes = kept->values->cell_count() * sizeof(V);
        std::size_t total = bytes + kept_window_bytes();
        while (!kept_.empty() && total > budget) {
            const auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                                 [](const auto& a, const auto& b) { return a->used < b->used; });
            total -= (*oldest)->values->cell_count() * sizeof(V);
            for_each_bucket(**oldest, [&](std::uint64_t key) {
                const auto found = buckets_.find(key);
                if (found == buckets_.end())
                    return;
                auto& bucket = found->second;
                const auto at = std::find(bucket.begin(), bucket.end(), *oldest);
                if (at != bucket.end())
                    bucket.erase(at);
                if (bucket.empty())
                    buckets_.erase(found);
            });
            *oldest = std::move(kept_.back());
            kept_.pop_back();
        }
        for_each_bucket(*kept, [&](std::uint64_t key) { buckets_[key].push_back(kept); });
        kept_.push_back(std::move(kept));
    }

    // Shared with the interpolator: whether its whole grid has been read.
    std::shared_ptr<whole_read_state> whole_ = std::make_shared<whole_read_state>();
    // The windows kept, and the same by each block of bucket_edge_ cells they answer wholly.
    std::vector<std::shared_ptr<kept_window>> kept_;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<kept_window>>> buckets_;
    std::uint32_t bucket_edge_ = 0;
    std::uint64_t clock_ = 0;

    void copy_grid_fields(const grid_shift& other)
    {
        x_step = other.x_step;
        y_step = other.y_step;
        column_count = other.column_count;
        row_count = other.row_count;
        null_value = other.null_value;
        offset.share(other.offset.shared());
        whole_ = other.whole_;
        forget_windows();
    }
};

using height_interpolator = grid_interpolate<offset_height<double>, throw_exception>;
using position_interpolator = grid_interpolate<vertex<double>, throw_exception>;

// Lowers z by the interpolated height offset; reads one grid loader.
class grid_height_shift : public grid_shift<height_interpolator, offset_height<double>>
{
public:
    // Takes a clone of the loader and reads its header. Throws what the
    // loader's prepare throws (file_not_found when not quiet).
    explicit grid_height_shift(const grid_loader& source);
    // Clones the loader; shares or copies what other has read or will read
    // (see the top of the file). Throws as above.
    grid_height_shift(const grid_height_shift& other);
    ~grid_height_shift() override;

    std::unique_ptr<transform> clone() const override { return std::make_unique<grid_height_shift>(*this); }
    std::unique_ptr<transform> inverse() const override { return std::make_unique<grid_height_shift>(*this); }
    const std::type_info& type() const override { return typeid(grid_height_shift); }
    std::uint32_t tag() const override { return make_tag("ghst"); }
    grid_loader* loader() const override { return file_loader.get(); }
    bool prepare(point3& position) override;
    bool accepts(const std::vector<offset_height<double>>& values) const override;
    bool load_cell(std::uint32_t column, std::uint32_t row) override;
    void load_all() override;
    void load_window_at(std::uint32_t column, std::uint32_t row) override;
    void load_window_around(const point3& position) override;
    bool is_windowed() const override;
    virtual void fill_from(const std::vector<double>& values);
    virtual bool has_loader() const { return file_loader != nullptr; }
    virtual void to_window(std::uint32_t& column, std::uint32_t& row) const;
    virtual void set_window_edge(std::uint32_t cells);

protected:
    std::array<grid_loader*, 2> window_loaders() const override { return {file_loader.get(), nullptr}; }

private:
    void setup();
    std::unique_ptr<grid_loader> file_loader;
};

// Subtracts the interpolated (x, y) offset; reads a two-component facade.
class grid_position_shift : public grid_shift<position_interpolator, vertex<double>>
{
public:
    // Takes a copy of the facade (loaders cloned) and reads the headers. Throws
    // what the loaders' prepare throws.
    explicit grid_position_shift(const grid_2d_loader& source);
    // Copies the facade; keeps what other has read (see the top of the file),
    // else reads the headers. Throws as above.
    grid_position_shift(const grid_position_shift& other);
    ~grid_position_shift() override;

    std::unique_ptr<transform> clone() const override { return std::make_unique<grid_position_shift>(*this); }
    std::unique_ptr<transform> inverse() const override { return std::make_unique<grid_position_shift>(*this); }
    const std::type_info& type() const override { return typeid(grid_position_shift); }
    std::uint32_t tag() const override { return make_tag("gpst"); }
    bool prepare(point3& position) override;
    bool accepts(const std::vector<vertex<double>>& values) const override;
    bool load_cell(std::uint32_t column, std::uint32_t row) override;
    void load_all() override;
    void load_window_at(std::uint32_t column, std::uint32_t row) override;
    void load_window_around(const point3& position) override;
    bool is_windowed() const override;
    // Pairs for the indexes both arrays hold; fill writes the null pair into the rest.
    virtual void fill_from(const std::vector<double>& x, const std::vector<double>& y);
    virtual grid_loader* first_loader() const { return loader_2d.first_loader(); }
    virtual grid_loader* second_loader() const { return loader_2d.second_loader(); }
    virtual bool has_loader() const { return loader_2d.has_loader(); }
    virtual void to_window(std::uint32_t& column, std::uint32_t& row) const;
    virtual void set_window_edge(std::uint32_t cells);

    const grid_2d_loader& facade() const { return loader_2d; }

protected:
    std::array<grid_loader*, 2> window_loaders() const override
    {
        return {loader_2d.first_loader(), loader_2d.second_loader()};
    }

private:
    void setup();
    grid_2d_loader loader_2d;
};

} // namespace Vyk::geo2
