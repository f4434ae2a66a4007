ardour {
	["type"]    = "dsp",
	name        = "Brisomel Test Player",
	category    = "Utility",
	license     = "MIT",
	author      = "Brisomel tests",
	description = [[Plays the frames a session script places in its shared memory, as a loop, on every channel it has. Silence until frames are loaded.]]
}

-- Shared memory (4-byte cells): cell 0 the number of frames loaded (0: none),
-- cell 1 the channel count they were loaded for, then the frames from cell 16
-- on, channel after channel.
local MAX_FRAMES = 96000
local CHANNELS = 4
local HEADER = 16
local position = 0

function dsp_ioconfig ()
	return { { audio_in = CHANNELS, audio_out = CHANNELS } }
end

function dsp_init (rate)
	self:shmem():allocate (HEADER + CHANNELS * MAX_FRAMES)
	self:shmem():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	local frames = shm:atomic_get_int (0)
	for c = 1, CHANNELS do
		local out = outs[c]:array ()
		if frames <= 0 or frames > MAX_FRAMES then
			for i = 1, n_samples do out[i] = 0 end
		else
			local data = shm:to_float (HEADER + (c - 1) * MAX_FRAMES):array ()
			local p = position
			for i = 1, n_samples do
				out[i] = data[p + 1]
				p = p + 1
				if p >= frames then p = 0 end
			end
		end
	end
	if frames > 0 and frames <= MAX_FRAMES then
		position = (position + n_samples) % frames
	end
end
