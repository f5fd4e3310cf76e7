-- Tables of the EPSG Geodetic Parameter Dataset, data model v10, as far as the
-- library's statements read them. Two statements read by position, so
-- epsg_ellipsoid and epsg_coordinatereferencesystem begin with the published
-- columns in their published order; keep it. Columns no statement reads are
-- nullable. The indexes (the published script has none) serve the joins and
-- lookups of the library, which would otherwise walk whole tables.

CREATE TABLE epsg_unitofmeasure (
    uom_code INTEGER NOT NULL PRIMARY KEY,
    unit_of_meas_name VARCHAR(80) NOT NULL,
    unit_of_meas_type VARCHAR(50) NOT NULL,
    target_uom_code INTEGER NOT NULL,
    factor_b DOUBLE PRECISION,
    factor_c DOUBLE PRECISION,
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_ellipsoid (
    ellipsoid_code INTEGER NOT NULL PRIMARY KEY,
    ellipsoid_name VARCHAR(80) NOT NULL,
    semi_major_axis DOUBLE PRECISION NOT NULL,
    uom_code INTEGER NOT NULL,
    inv_flattening DOUBLE PRECISION,
    semi_minor_axis DOUBLE PRECISION,
    ellipsoid_shape SMALLINT,
    remarks VARCHAR(1024),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_primemeridian (
    prime_meridian_code INTEGER NOT NULL PRIMARY KEY,
    prime_meridian_name VARCHAR(80) NOT NULL,
    greenwich_longitude DOUBLE PRECISION NOT NULL,
    uom_code INTEGER NOT NULL,
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_datum (
    datum_code INTEGER NOT NULL PRIMARY KEY,
    datum_name VARCHAR(80) NOT NULL,
    datum_type VARCHAR(24) NOT NULL,
    origin_description VARCHAR(254),
    realization_epoch VARCHAR(10),
    ellipsoid_code INTEGER,
    prime_meridian_code INTEGER,
    conventional_rs_code INTEGER,
    publication_date DATE,
    frame_reference_epoch DOUBLE PRECISION,
    realization_method_code INTEGER,
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_datumensemblemember (
    datum_ensemble_code INTEGER NOT NULL,
    datum_code INTEGER NOT NULL,
    datum_sequence SMALLINT NOT NULL,
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT,
    PRIMARY KEY (datum_ensemble_code, datum_code)
);

CREATE TABLE epsg_coordinatereferencesystem (
    coord_ref_sys_code INTEGER NOT NULL PRIMARY KEY,
    coord_ref_sys_name VARCHAR(80) NOT NULL,
    area_of_use_code INTEGER,
    coord_ref_sys_kind VARCHAR(24) NOT NULL,
    coord_sys_code INTEGER,
    datum_code INTEGER,
    base_crs_code INTEGER,
    projection_conv_code INTEGER,
    cmpd_horizcrs_code INTEGER,
    cmpd_vertcrs_code INTEGER,
    crs_scope VARCHAR(254),
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT,
    show_crs SMALLINT
);

CREATE TABLE epsg_coordinateaxis (
    coord_axis_code INTEGER NOT NULL PRIMARY KEY,
    coord_sys_code INTEGER NOT NULL,
    coord_axis_name_code INTEGER NOT NULL,
    coord_axis_orientation VARCHAR(24) NOT NULL,
    coord_axis_abbreviation VARCHAR(24) NOT NULL,
    uom_code INTEGER NOT NULL,
    coord_axis_order SMALLINT NOT NULL
);

CREATE TABLE epsg_coordinateaxisname (
    coord_axis_name_code INTEGER NOT NULL PRIMARY KEY,
    coord_axis_name VARCHAR(80) NOT NULL,
    description VARCHAR(254),
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_coordoperation (
    coord_op_code INTEGER NOT NULL PRIMARY KEY,
    coord_op_name VARCHAR(80) NOT NULL,
    coord_op_type VARCHAR(24) NOT NULL,
    source_crs_code INTEGER,
    target_crs_code INTEGER,
    coord_tfm_version VARCHAR(24),
    coord_op_variant SMALLINT,
    coord_op_accuracy DOUBLE PRECISION,
    coord_op_method_code INTEGER,
    uom_code_source_coord_diff INTEGER,
    uom_code_target_coord_diff INTEGER,
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    show_operation SMALLINT,
    deprecated SMALLINT
);

CREATE TABLE epsg_coordoperationmethod (
    coord_op_method_code INTEGER NOT NULL PRIMARY KEY,
    coord_op_method_name VARCHAR(50) NOT NULL,
    reverse_op SMALLINT,
    formula VARCHAR(4000),
    example VARCHAR(4000),
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_coordoperationparam (
    parameter_code INTEGER NOT NULL PRIMARY KEY,
    parameter_name VARCHAR(80) NOT NULL,
    description VARCHAR(4000),
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_coordoperationparamvalue (
    coord_op_code INTEGER NOT NULL,
    coord_op_method_code INTEGER NOT NULL,
    parameter_code INTEGER NOT NULL,
    parameter_value DOUBLE PRECISION,
    param_value_file_ref VARCHAR(254),
    uom_code INTEGER,
    PRIMARY KEY (coord_op_code, coord_op_method_code, parameter_code)
);

CREATE TABLE epsg_usage (
    usage_code INTEGER NOT NULL PRIMARY KEY,
    object_table_name VARCHAR(80) NOT NULL,
    object_code INTEGER NOT NULL,
    extent_code INTEGER NOT NULL,
    scope_code INTEGER NOT NULL
);

CREATE TABLE epsg_extent (
    extent_code INTEGER NOT NULL PRIMARY KEY,
    extent_name VARCHAR(80) NOT NULL,
    extent_description VARCHAR(4000),
    bbox_south_bound_lat DOUBLE PRECISION,
    bbox_north_bound_lat DOUBLE PRECISION,
    bbox_west_bound_lon DOUBLE PRECISION,
    bbox_east_bound_lon DOUBLE PRECISION,
    vertical_extent_min DOUBLE PRECISION,
    vertical_extent_max DOUBLE PRECISION,
    vertical_extent_crs_code INTEGER,
    temporal_extent_begin VARCHAR(254),
    temporal_extent_end VARCHAR(254),
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_scope (
    scope_code INTEGER NOT NULL PRIMARY KEY,
    scope VARCHAR(254) NOT NULL,
    remarks VARCHAR(254),
    information_source VARCHAR(254),
    data_source VARCHAR(40),
    revision_date DATE,
    change_id VARCHAR(255),
    deprecated SMALLINT
);

CREATE TABLE epsg_versionhistory (
    version_history_code INTEGER NOT NULL PRIMARY KEY,
    version_date DATE,
    version_number VARCHAR(10) NOT NULL,
    version_remarks VARCHAR(254),
    superceded_by VARCHAR(10),
    supercedes VARCHAR(10)
);

CREATE INDEX epsg_usage_object ON epsg_usage (object_table_name, object_code);
CREATE INDEX epsg_coordoperation_crs ON epsg_coordoperation (source_crs_code, target_crs_code);
CREATE INDEX epsg_coordoperation_method ON epsg_coordoperation (coord_op_method_code);
CREATE INDEX epsg_coordoperationparamvalue_op ON epsg_coordoperationparamvalue (coord_op_code);
CREATE INDEX epsg_crs_base ON epsg_coordinatereferencesystem (base_crs_code);
CREATE INDEX epsg_crs_datum ON epsg_coordinatereferencesystem (datum_code);
CREATE INDEX epsg_crs_compound ON epsg_coordinatereferencesystem (cmpd_horizcrs_code, cmpd_vertcrs_code);
CREATE INDEX epsg_coordinateaxis_cs ON epsg_coordinateaxis (coord_sys_code);
CREATE INDEX epsg_extent_name ON epsg_extent (extent_name);
