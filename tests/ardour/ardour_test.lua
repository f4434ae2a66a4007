-- Shared helpers for session scripts run by tests/ardour/run-luasession.sh
-- (Ardour's headless luasession with the dummy back end).  Load with
--   local T = dofile (os.getenv ("BRISOMEL_ARDOUR_LIB"))
-- Every check that fails calls T.fail, which prints "FAIL: ..." and ends the
-- script with a non-zero status; run-luasession.sh also looks for the line.
local T = {}

function T.fail (message)
	print ("FAIL: " .. message)
	io.stdout:flush ()
	os.exit (1)
end

function T.check (condition, message)
	if not condition then T.fail (message) end
	print ("ok: " .. message)
end

-- The dummy back end (luasession starts it with the session).
function T.start_engine ()
	if not AudioEngine:set_backend ("None (Dummy)", "", "") then T.fail ("no dummy back end") end
	print ("engine: " .. AudioEngine:current_backend_name ())
end

-- The plug-in of `plugin_type` (ARDOUR.PluginType.VST3, .LV2, ...) whose name
-- is `name`, as Ardour's plug-in list has it; fails when it is not there.
function T.find_plugin (plugin_type, name)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == plugin_type and p.name == name then return p end
	end
	T.fail ("plug-in '" .. name .. "' not in Ardour's list")
end

-- A WAV file (16/24/32-bit PCM or 32-bit float) as { rate, channels, frames,
-- data = { [c] = { samples... } } }, samples in -1..1.
function T.read_wav (path)
	local f = io.open (path, "rb")
	if not f then T.fail ("cannot open " .. path) end
	local bytes = f:read ("a")
	f:close ()
	if bytes:sub (1, 4) ~= "RIFF" or bytes:sub (9, 12) ~= "WAVE" then T.fail (path .. " is not a WAV file") end
	local at = 13
	local format, channels, rate, bits, data
	while at + 8 <= #bytes + 1 do
		local id = bytes:sub (at, at + 3)
		local size = string.unpack ("<I4", bytes, at + 4)
		local body = at + 8
		if id == "fmt " then
			format, channels, rate = string.unpack ("<I2I2I4", bytes, body)
			bits = string.unpack ("<I2", bytes, body + 14)
			if format == 0xFFFE then format = string.unpack ("<I2", bytes, body + 24) end
		elseif id == "data" then
			data = { first = body, size = size }
		end
		at = body + size + (size % 2)
	end
	if not format or not data then T.fail (path .. ": no format or no data") end
	local width = bits // 8
	local frames = data.size // (width * channels)
	local out = { rate = rate, channels = channels, frames = frames, data = {} }
	for c = 1, channels do out.data[c] = {} end
	local pos = data.first
	for i = 1, frames do
		for c = 1, channels do
			local v
			if format == 3 and bits == 32 then v = string.unpack ("<f", bytes, pos)
			elseif format == 1 and bits == 16 then v = string.unpack ("<i2", bytes, pos) / 32768.0
			elseif format == 1 and bits == 24 then v = string.unpack ("<i3", bytes, pos) / 8388608.0
			elseif format == 1 and bits == 32 then v = string.unpack ("<i4", bytes, pos) / 2147483648.0
			else T.fail (path .. ": unsupported sample format") end
			out.data[c][i] = v
			pos = pos + width
		end
	end
	return out
end

-- Ardour's headless session tool has no file import (that lives in the
-- GUI's editor), so a file reaches a track through the test player: a Lua
-- DSP processor at the head of the track that plays the file's frames as a
-- loop.  Returns the player's insert.
function T.add_file_player (track, wav)
	local proc = ARDOUR.LuaAPI.new_luaproc (Session, "Brisomel Test Player")
	if proc:isnil () then T.fail ("no test player (is the scripts folder in the config path?)") end
	if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then T.fail ("cannot add the test player") end
	T.load_player (proc, wav)
	return proc
end

-- Hands the file's frames to a player (again after a session is loaded:
-- the player's memory is not part of the session).
function T.load_player (proc, wav)
	local shm = proc:to_insert ():plugin (0):to_luaproc ():shmem ()
	local max_frames = 96000
	if wav.frames > max_frames then T.fail ("test file longer than the player's loop") end
	shm:atomic_set_int (0, 0)
	for c = 1, math.min (wav.channels, 4) do
		local cells = shm:to_float (16 + (c - 1) * max_frames):array ()
		for i = 1, wav.frames do cells[i] = wav.data[c][i] end
	end
	shm:atomic_set_int (1, wav.channels)
	shm:atomic_set_int (0, wav.frames)
end

-- The processor of `route` named `name`, or nil.
function T.processor (route, name)
	local i = 0
	while true do
		local proc = route:nth_processor (i)
		if proc:isnil () then return nil end
		if proc:name () == name then return proc end
		i = i + 1
	end
end

-- A bus that listens to the outputs of `route` (its inputs connected to the
-- route's output ports, in order), with a test meter: what the route's
-- output ports carry.  The route itself is left as it is.
function T.add_output_probe (route)
	local n = route:n_outputs ():n_audio ()
	local list = Session:new_audio_route (n, n, nil, 1, "Probe", ARDOUR.PresentationInfo.Flag.AudioBus,
	                                      ARDOUR.PresentationInfo.max_order)
	local bus = list:front ()
	for c = 0, n - 1 do
		bus:input ():audio (c):disconnect_all ()
		if bus:input ():audio (c):connect (route:output ():audio (c):name ()) ~= 0 then
			T.fail ("cannot connect the probe to " .. route:output ():audio (c):name ())
		end
	end
	return T.add_meter (bus, 0)
end

-- The test meter, added at `index` (after the processors it should hear).
function T.add_meter (route, index)
	local proc = ARDOUR.LuaAPI.new_luaproc (Session, "Brisomel Test Meter")
	if proc:isnil () then T.fail ("no test meter") end
	if route:add_processor_by_index (proc, index, nil, true) ~= 0 then T.fail ("cannot add the test meter") end
	return proc
end

-- Waits 0.2 s for changes to land, lets the engine run for `seconds`, then
-- returns each channel's RMS level in dB over that time (-math.huge for
-- digital silence) and the frames heard.
function T.measure (meter, seconds)
	local shm = meter:to_insert ():plugin (0):to_luaproc ():shmem ()
	-- A change made just before (a parameter, a bypass) reaches the process
	-- thread some blocks later: let it land before the meter starts again.
	ARDOUR.LuaAPI.usleep (200000)
	shm:atomic_set_int (0, 1)
	ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
	-- Hold the sums and wait for the meter to say so, so that the frames
	-- and the sums read below belong to the same blocks.
	shm:atomic_set_int (0, 2)
	for _ = 1, 500 do
		if shm:atomic_get_int (0) == 3 then break end
		ARDOUR.LuaAPI.usleep (10000)
	end
	if shm:atomic_get_int (0) ~= 3 then T.fail ("the meter did not hold its sums within 5 s") end
	local frames = shm:atomic_get_int (1)
	local sums = shm:to_float (16):array ()
	local levels = {}
	for c = 1, 4 do
		local ms = frames > 0 and sums[c] / frames or 0
		levels[c] = ms > 0 and 10 * math.log (ms, 10) or -math.huge
	end
	return levels, frames
end

-- The plug-in's input parameters as Ardour lists them, in order: { name, lower, upper, normal, port },
-- `port` being the index set_plugin_insert_param / get_plugin_insert_param take.
function T.parameters (insert)
	local plugin = insert:to_insert ():plugin (0)
	local list = {}
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
			local _, t = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
			local d = t[2]
			list[#list + 1] = { name = plugin:parameter_label (i), lower = d.lower, upper = d.upper,
			                    normal = d.normal, port = i }
		end
	end
	return list
end

-- Ardour's folders for Lua scripts, in the order it searches them: the
-- user's (scripts/ in Ardour's config folder), then those of its data path.
function T.script_folders ()
	local folders = { ARDOUR.user_config_directory (-1) .. "/scripts" }
	for dir in string.gmatch (os.getenv ("ARDOUR_DATA_PATH") or "", "[^:]+") do
		folders[#folders + 1] = dir .. "/scripts"
	end
	return folders
end

-- The route template script that Ardour's Add Track/Bus/VCA dialog lists as
-- `name`: the first file on the script path whose ardour {} header makes it
-- an editor action of that name and that has a route_setup function.  Loaded
-- as the dialog loads it before it adds the routes (ardour () does nothing,
-- the script's globals in a table of their own); returns that table (with
-- route_setup and factory) and the file's path.
function T.route_template (name)
	for _, folder in ipairs (T.script_folders ()) do
		local list = io.popen ("ls -1 '" .. folder .. "' 2>/dev/null")
		for file in list:lines () do
			if file:match ("%.lua$") then
				local header
				local env = setmetatable ({ ardour = function (t) header = t end }, { __index = _G })
				local chunk = loadfile (folder .. "/" .. file, "t", env)
				if chunk and pcall (chunk) and header and header["type"] == "EditorAction" and header.name == name
				   and type (env.route_setup) == "function" then
					list:close ()
					env.ardour = function () end
					return env, folder .. "/" .. file
				end
			end
		end
		list:close ()
	end
	T.fail ("no route template '" .. name .. "' in " .. table.concat (T.script_folders (), ", "))
end

-- Exports the master bus from sample 0 for `seconds` with Ardour's own
-- export (the tests' preset: WAV, 32-bit float, no dither; it is in the
-- config folder that run-luasession.sh makes) to WORK/export/LABEL.wav, and
-- returns the file as T.read_wav reads it.
function T.export_master (label, seconds)
	local export = Session:simple_export ()
	if not export:set_preset ("0b7c7f4e-3a55-4f5e-9d43-6a1d2b7e5c01") then T.fail ("no export preset") end
	local folder = os.getenv ("WORK") .. "/export"
	os.execute ("mkdir -p '" .. folder .. "'")
	export:set_folder (folder)
	export:set_name (label)
	export:set_range (0, math.floor (seconds * Session:nominal_sample_rate ()))
	if not export:check_outputs () then T.fail ("nothing to export") end
	if not export:run_export () then T.fail ("the export of " .. label .. " failed") end
	return T.read_wav (folder .. "/" .. label .. ".wav")
end

-- The RMS level in dB of channel `c` of a file read by T.read_wav, over
-- frames first..last (-math.huge for digital silence).
function T.rms_db (wav, c, first, last)
	local sum = 0
	for i = first, last do sum = sum + wav.data[c][i] * wav.data[c][i] end
	local ms = sum / (last - first + 1)
	return ms > 0 and 10 * math.log (ms, 10) or -math.huge
end

return T
